/*
 * Maps a full product id to what it grants, how it is named and what follows the sale, with the
 * lookups going through Find. A grant takes two steps: Complete writes the goods while the
 * caller's store batch is open, and Celebrate sends the change events and plays the effects
 * afterwards. Keeping them apart means no listener reacts to a grant that cannot be read back yet.
 */
#include "monetisation/InAppUtil.h"

#include "economy/EconomyLinks.h"
#include "economy/GoldManager.h"
#include "monetisation/AdEntitlement.h"
#include "monetisation/IAPManager.h"
#include "monetisation/StarterPackManager.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "progression/RewardFx.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"

#ifndef WOBBLE_APP_ID
// Every product id starts with this text, so a build that sets another value changes all six ids,
// and with them the keys of the price map.
#define WOBBLE_APP_ID "com.wobbleroo.pet"
#endif

namespace wobble {

namespace {
// The two flags are removes_ads and starter_pack: the four larger gem packs also remove ads, while
// .gem100 and the starter pack do not.
constexpr InAppProduct kCatalogue[] = {
    {".gem100", "$0.99", 100, false, false},   {".gem500", "$4.99", 500, true, false},
    {".gem1200", "$9.99", 1200, true, false},  {".gem2500", "$19.99", 2500, true, false},
    {".gem6500", "$49.99", 6500, true, false}, {".starterpack1", "$0.99", 1200, false, true},
};
}  // namespace

std::span<const InAppProduct> InAppUtil::Catalogue() {
    return kCatalogue;
}

std::string InAppUtil::ProductId(const std::string& suffix) {
    return WOBBLE_APP_ID + suffix;
}

const InAppProduct* InAppUtil::Find(const std::string& id) {
    // The whole id must match, so ".gem500" alone finds nothing. The returned pointer aims into
    // the static table and stays valid for the whole run.
    for (const auto& p : kCatalogue)
        if (id == ProductId(p.suffix)) return &p;
    return nullptr;
}

std::string InAppUtil::Title(const std::string& id) {
    const InAppProduct* p = Find(id);
    if (!p) return id;
    return p->starter_pack ? LocalizingManager::GetStr("iap_starter")
                           : LocalizingManager::GetStr("iap_gems", p->gems);
}

std::string InAppUtil::Description(const std::string& id) {
    const InAppProduct* p = Find(id);
    if (!p) return "";
    if (p->starter_pack) return LocalizingManager::GetStr("iap_gems", p->gems);
    return p->removes_ads ? LocalizingManager::GetStr("PopPurchase-msg4") : "";
}

std::string InAppUtil::EventName(const std::string& id) {
    const InAppProduct* p = Find(id);
    return p ? std::string(p->suffix + 1) : "";
}

void InAppUtil::Purchase(const std::string& type) {
    IAPManager::GetInstance().Purchase(type);
}

void InAppUtil::NoAdd() {
    // SetRemoved would announce it before the batch is saved, while reads still answer "not removed".
    AdEntitlement::GetInstance().RestoreRemoved(true);
    Services::Prefs().Flush();
}

bool InAppUtil::Complete(const std::string& type) {
    const InAppProduct* p = Find(type);
    // Leaving before the first write keeps an unknown id from granting a part of anything.
    if (!p) return false;
    if (p->removes_ads) NoAdd();
    if (p->starter_pack) StarterPackManager::PurchaseComplete();
    GoldManager::GetInstance().AddGem(p->gems);
    return true;
}

void InAppUtil::Celebrate(const std::string& type, bool ads_were_removed) {
    const InAppProduct* p = Find(type);
    if (!p) return;
    if (p->starter_pack) StarterPackManager::OnChange().Invoke();
    // A player who already had the removal and buys .gem500 gets the gems but no second change
    // event; IsRemoved confirms that the new state can be read.
    if (p->removes_ads && !ads_were_removed && AdEntitlement::GetInstance().IsRemoved()) {
        Log::Info("ads", "ads removed");
        AdEntitlement::GetInstance().OnChanged.Invoke();
    }
    GetFX(p->gems);
    FirebaseAnalyticsManager::Log("shop-purchase_" + EventName(type));
    SoundManager::GetInstance().PlaySFX("sound_cash");
}

void InAppUtil::GetFX(int value) {
    if (Links().mission_add) Links().mission_add(DailyQuestType::InApp, 1);
    FxFlyGem::Play(value, std::nullopt, HapticManager::Level::Small);
    if (FXGem* pop = FXGem::Create(0, 0)) {
        pop->SetValue(value);
        pop->node()->scale = {2, 2};
    }
    SoundManager::GetInstance().PlaySFX("sound_cash");
}

}  // namespace wobble
