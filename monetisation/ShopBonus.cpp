/*
 * Shows one bonus button at a time and pays one-time gem gifts for opening a page. A click on a
 * link button opens its page, puts the gift's mark in a waiting set and starts a timer, which
 * later saves the mark and the gems in one batch. IsGiftOnOffer reads both the saved marks and the
 * waiting set, so a gift being waited for is neither shown nor started again. The set and the
 * timers hang on the popup manager, not on the section that was clicked.
 */
#include "monetisation/ShopBonus.h"

#include <set>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "monetisation/PopupPurchase.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/PopupCoupon.h"
#include "services/PopupReminder.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {
// Gifts whose page was opened and whose 2 s have not run yet. They live beside the timers that pay
// them, on the popup manager, and go with it.
struct WaitingGifts : Component {
    std::set<int> marks;
};

// The component is added on first use and found again afterwards, so bonus sections in different
// screens share one set: a gift opened in one is off offer in the other.
std::set<int>& Waiting() {
    Node& manager = *PopupManager::GetInstance().node();
    auto* waiting = manager.GetComponent<WaitingGifts>();
    if (!waiting) waiting = manager.AddComponent<WaitingGifts>();
    return waiting->marks;
}

ScopedConnection BindClick(Node& root, const char* path, std::function<void()> fn) {
    auto* b = root.FindComponent<Button>(path);
    return b ? b->onClick.Add(std::move(fn)) : ScopedConnection{};
}
}  // namespace

void ShopBonus::GiveReminderGem() {
    PopupReminder::GiveReminderGem();
}

void ShopBonus::OnEnable() {
    const NodeHandle h = handle();
    reminder_ = BindClick(*node(), "btn_reminder", [h] {
        if (auto* s = Resolve<ShopBonus>(h)) s->OnClickReminder();
    });
    coupon_ = BindClick(*node(), "btn_coupon", [h] {
        if (auto* s = Resolve<ShopBonus>(h)) s->OnClickCoupon();
    });
    UpdateBonusButtons();
}

void ShopBonus::OnDisable() {
    // reminder_closed_ is not dropped here; it ends when the reminder popup closes.
    reminder_.Disconnect();
    coupon_.Disconnect();
}

void ShopBonus::UpdateBonusButtons() {
    // The order of the tests is the order of the gifts. With the reminder taken and the video gift
    // still waiting for its 2 s, the choice falls to btn_like; with no gift left it is btn_coupon.
    const char* shown = LinkGiftButton::IsGiftOnOffer(kMarkReminder) ? "btn_reminder"
                        : LinkGiftButton::IsGiftOnOffer(kMarkVideo)  ? "btn_youtube"
                        : LinkGiftButton::IsGiftOnOffer(kMarkSocial) ? "btn_like"
                                                                     : "btn_coupon";
    for (const char* name : {"btn_reminder", "btn_youtube", "btn_like", "btn_coupon"})
        if (Node* b = node()->Find(name)) b->SetActive(std::string_view(name) == shown);
    // In the shop's list the section's rows are laid out again.
    if (auto* shop = node()->GetComponentInParent<PopupPurchase>()) shop->RebuildLayout();
}

void ShopBonus::OnClickReminder() {
    PopupReminder* reminder = PopupReminder::Create();
    if (!reminder) return;
    reminder_closed_ = reminder->OnClose.Add([h = handle()] {
        auto* s = Resolve<ShopBonus>(h);
        if (!s) return;
        // One close is enough: the next click on the reminder button connects to a new popup.
        s->reminder_closed_.Disconnect();
        s->UpdateBonusButtons();
        if (s->OnReminderClosed) s->OnReminderClosed();
    });
}

void ShopBonus::OnClickCoupon() {
    // An override takes over the whole click, so neither the coupon popup nor the analytics event
    // below follows.
    if (OnCouponOverride) {
        OnCouponOverride();
        return;
    }
    PopupCoupon::Create();
    FirebaseAnalyticsManager::Log("game-coupon(purchase)");
}

bool LinkGiftButton::IsGiftOnOffer(int mark) {
    return GameData::IsEnable(mark) && !Waiting().contains(mark);
}

void LinkGiftButton::OnEnable() {
    click_ = BindClick(*node(), "", [h = handle()] {
        if (auto* b = Resolve<LinkGiftButton>(h)) b->OnClick();
    });
}

void LinkGiftButton::OnDisable() {
    click_.Disconnect();
}

void LinkGiftButton::OnClick() {
    const std::string url = Url();
    // The page opens on every click, also when the gift is gone; only the part after the
    // IsGiftOnOffer test is limited to once.
    Services::Browse().OpenUrl(url, [url](bool opened) {
        if (!opened) Log::Warn("shop", "the page " + url + " could not be opened");
    });
    const int mark = Mark();
    if (!IsGiftOnOffer(mark)) return;
    // Must come before UpdateBonusButtons, which asks IsGiftOnOffer: the other way round this
    // button would stay on show during the wait.
    Waiting().insert(mark);
    if (auto* bonus = node()->GetComponentInParent<ShopBonus>()) bonus->UpdateBonusButtons();
    FirebaseAnalyticsManager::Log(Event());
    // Mark and gem count are copied into the timer, because the button may no longer exist when it
    // fires.
    NodeTimers::After(PopupManager::GetInstance().handle(), kGiftDelay_sec, [mark, gems = Gems()] {
        Waiting().erase(mark);
        if (!GameData::IsEnable(mark)) return;
        GoldManager& wallet = GoldManager::GetInstance();
        // Earlier wallet changes are saved first, so that the Reload after a failed commit drops
        // only this gift.
        wallet.SavePending();
        PreferencesStore::Batch batch(Services::Prefs());
        GameData::SaveEnable(mark, true);
        GiveGem(gems);
        if (!batch.Commit()) {
            Log::Error("shop", "the link gift could not be saved; it stays on offer");
            wallet.Reload();
        }
    });
}

void LinkGiftButton::GiveGem(int gems) {
    GoldManager::GetInstance().AddGem(gems);
    ShowGemRewardFx(gems, gems, {0, 0});
}

std::string YoutubeButton::ChannelUrl() {
    return Services::Settings().service_url + "/channel";
}

std::string LikeButton::PageUrl() {
    return Services::Settings().service_url + "/community";
}

}  // namespace wobble
