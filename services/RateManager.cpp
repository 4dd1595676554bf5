/*
 * Decides whether to ask for a rating and stores the answer. PopupFever's link leads to
 * CustomEvent, which checks the stored marks and the time of the last refusal before Show opens
 * the question; the answer then writes either OnDidRate's mark or OnLater's time, which the next
 * CustomEvent reads. Show itself checks nothing, so a direct call asks regardless of earlier
 * answers.
 */
#include "services/RateManager.h"

#include <cmath>

#include "economy/GameData.h"
#include "fever/PopupFever.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/TextNumbers.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "tutorial/AskBonusManager.h"
#include "tutorial/PopupAsk.h"

#ifndef WOBBLE_STORE_PAGE_URL
#define WOBBLE_STORE_PAGE_URL "market://details?id=com.wobbleroo.game"
#endif

namespace wobble {

RateManager& RateManager::GetInstance() {
    static RateManager instance;
    return instance;
}

void RateManager::Init() {}

void RateManager::InstallLinks() {
    PopupFever::ask_rating = [] { GetInstance().CustomEvent(); };
}

std::string RateManager::StorePageUrl() {
    return WOBBLE_STORE_PAGE_URL;
}

void RateManager::CustomEvent() {
    PreferencesStore& store = Services::Prefs();
    if (store.GetInt(kNever, 0) == 1 || store.GetInt(kRated, 0) == 1) return;
    const std::string saved = store.GetString(kLater, "");
    if (!saved.empty()) {
        const double now = GameData::GetTime();
        const auto parsed = ParseDouble(saved);
        // Text that does not parse to a finite number counts as a refusal at time 0.
        double later = parsed && std::isfinite(*parsed) ? *parsed : 0;
        if (later > now) {
            // A refusal dated ahead of the clock waits one day from now, not until that date.
            Log::Warn("rate", "the last refusal lies in the future; counting it from now");
            later = now;
            store.SetString(kLater, DoubleToRoundTrip(later));
        }
        // Both times are in milliseconds: a refusal at 1000 still blocks at 86400999, a difference
        // of 86399999, and lets the prompt through at 86401000. A date moved back to now gives a
        // difference of 0 and so waits.
        if (now - later < kWait_ms) return;
    }
    Show();
}

void RateManager::Show() {
    FirebaseAnalyticsManager::Once(3, "rateManager");
    FirebaseAnalyticsManager::Log("rateManager");
    PopupAsk* ask = PopupAsk::Create();
    if (!ask) return;
    ask->SetMessage(LocalizingManager::GetStr("RateManager-ask"));
    ask->ShowStars(true);
    ask->OnClickYes = [] { GetInstance().OnDidRate(); };
    ask->OnClickNo = [] {
        GetInstance().OnLater();
        AskBonusManager::AskHelpDesk();
    };
}

void RateManager::OnDidRate() {
    // Saved before the page is opened, so the prompt stays off even if the link fails.
    Services::Prefs().SetInt(kRated, 1);
    FirebaseAnalyticsManager::Once(4, "rateManager-rate");
    FirebaseAnalyticsManager::Log("rateManager-rate");
    GotoRatingsNow();
}

void RateManager::OnLater() {
    Services::Prefs().SetString(kLater, DoubleToRoundTrip(GameData::GetTime()));
    FirebaseAnalyticsManager::Once(4, "rateManager-later");
    FirebaseAnalyticsManager::Log("rateManager-later");
}

void RateManager::GotoRatingsNow() {
    const std::string url = StorePageUrl();
    Services::Browse().OpenUrl(url, [url](bool opened) {
        if (!opened) Log::Warn("rate", "the store page " + url + " could not be opened");
    });
}

}  // namespace wobble
