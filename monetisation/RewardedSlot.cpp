/*
 * Runs a shop row whose reward is claimed free or after a rewarded ad; a RewardedSlotKind supplies
 * the reward types, the payout and the effects. A click goes straight to Claim while the free
 * claim is enabled, and otherwise shows an ad whose callback starts a delayed Claim. Claim takes
 * the count and writes the reward in one store batch, and the effects, mission progress and
 * analytics follow only a successful commit. While the row is enabled, AdRewardManager::OnChange
 * redraws it.
 */
#include "monetisation/RewardedSlot.h"

#include "economy/GoldManager.h"
#include "missions/MissionTracker.h"
#include "monetisation/AdMobManager.h"
#include "monetisation/AdRewardManager.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Text.h"
#include "progression/RewardFx.h"
#include "progression/ViewCurrency.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "shell/PopupManager.h"

namespace wobble {

std::string RewardedSlot::PayText() const {
    AdRewardManager& rewards = AdRewardManager::GetInstance();
    const RewardedSlotKind& k = Kind();
    if (rewards.IsRewardEnable(k.free_type)) return LocalizingManager::GetStr("shop_free");
    return std::to_string(rewards.GetRemaining(k.ad_type)) + "/" + std::to_string(AdRewardManager::GetMax(k.ad_type));
}

void RewardedSlot::Refresh() {
    const bool free = AdRewardManager::GetInstance().IsRewardEnable(Kind().free_type);
    if (Node* badge = node()->Find(BadgePath())) badge->SetActive(!free);
    data.pay = PayText();
    auto* t = Labels().pay ? node()->FindComponent<Text>(Labels().pay) : nullptr;
    if (!t) return;
    t->SetText(data.pay);
    // Beside the badge the text sits to its right; alone it is centred on the button.
    if (!pay_x_) pay_x_ = t->node()->position.x;
    // The first Refresh that finds the label has stored its drawn x in pay_x_ before this line can
    // move it, so going to 0 for the free text and back restores the drawn place.
    t->node()->position.x = free ? 0 : *pay_x_;
}

void RewardedSlot::OnEnable() {
    ShopSlot::OnEnable();
    counts_ = AdRewardManager::OnChange.Add([h = handle()] {
        if (auto* s = Resolve<RewardedSlot>(h)) s->Refresh();
    });
    Refresh();
}

void RewardedSlot::OnDisable() {
    ShopSlot::OnDisable();
    counts_.Disconnect();
}

bool RewardedSlot::Claim(const RewardedSlotKind& kind, const std::string& reward_type, const char* event,
                         Vec2 from_local) {
    GoldManager& wallet = GoldManager::GetInstance();
    AdRewardManager& rewards = AdRewardManager::GetInstance();
    wallet.SavePending();  // the batch must not carry an unrelated change
    double amount = 0;
    {
        PreferencesStore::Batch batch(Services::Prefs());
        // The count is taken before pay() runs, so a refused claim leaves with no reward written
        // and the batch uncommitted.
        if (!rewards.ReceiveReward(reward_type)) {
            Log::Info("shop", "no " + reward_type + " claim is left today; nothing paid");
            return false;
        }
        amount = kind.pay();
        if (!batch.Commit()) {
            Log::Error("shop", "the " + reward_type + " claim could not be saved; nothing paid");
            // Brings memory back in line with the store. DestroyInstance ends the object behind
            // rewards, so that reference must not be used after it, and OnChange comes last so
            // that listening rows read the counts afresh.
            wallet.Reload();
            AdRewardManager::DestroyInstance();
            AdRewardManager::OnChange.Invoke();
            return false;
        }
    }
    kind.show(amount, from_local);
    MissionTracker::Add(DailyQuestType::Ad, 1);
    FirebaseAnalyticsManager::Log(event);
    return true;
}

void RewardedSlot::OnClick() {
    const RewardedSlotKind& k = Kind();
    AdRewardManager& rewards = AdRewardManager::GetInstance();
    const Vec2 from = FxFly::WorldToParentLocal(RectCentreWorld(node()));
    if (rewards.IsRewardEnable(k.free_type)) {
        Claim(k, k.free_type, k.free_event, from);
        return;
    }
    AdMobManager& ads = AdMobManager::GetInstance();
    if (!rewards.IsRewardEnable(k.ad_type) || !ads.IsRewardedReady()) return;
    // The callbacks hold the kind and not the slot, since the slot may be gone when the ad ends.
    // Kind() must therefore return an object that outlives both the ad and the wait.
    const RewardedSlotKind* kind = &k;
    ads.ShowRewardedAd(k.placement, [kind] {
        // Another screen's ad finishing reaches this callback too; it is not this slot's reward.
        if (AdMobManager::GetInstance().type != kind->placement) return;
        NodeTimers::After(PopupManager::GetInstance().handle(), kAdRewardWait_sec,
                          [kind] { Claim(*kind, kind->ad_type, kind->ad_event, {0, 0}); });
    });
}

}  // namespace wobble
