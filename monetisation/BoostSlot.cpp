/*
 * Supplies what the boost section's two kinds of row differ in: where their labels sit, what a
 * click buys and how the gold gift is paid and shown. The descriptions are function-local statics,
 * shared by all rows of a kind.
 */
#include "monetisation/BoostSlot.h"

#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "monetisation/ShopBoost.h"
#include "progression/RewardFx.h"
#include "progression/ViewCurrency.h"

namespace wobble {

const ShopSlotLabels& BoostSlot::Labels() const {
    static const ShopSlotLabels labels{"tf_title", "tf_desc", "btn/tf_value_up", "btn/tf_pay", "img_icon"};
    return labels;
}

void BoostSlot::OnClick() {
    // The start point of the effect is taken from this row before the section is refilled below.
    ShopBoost::Purchase(data.productType, FxFly::WorldToParentLocal(RectCentreWorld(node())));
    if (auto* section = node()->GetComponentInParent<ShopBoost>()) section->Fill();
}

const RewardedSlotKind& BoostSlotAd::GoldKind() {
    // The gift is computed inside the callback, so it follows the income at payment: a value of 10
    // gives 10 * 540 = 5400 gold.
    static const RewardedSlotKind kind{"freeGold", "gold", "ad_gold", "shop-ad-freegold", "shop-ad-gold",
                                       [] { return ShopBoost::AddGold(UpgradeManager::GetTotalValue(2) * kGiftSeconds); },
                                       [](double amount, Vec2 from) { ShopBoost::ShowGold(amount, from); }};
    return kind;
}

const ShopSlotLabels& BoostSlotAd::Labels() const {
    static const ShopSlotLabels labels{"tf_title", "tf_desc", nullptr, "btn/group/tf_pay", "img_icon"};
    return labels;
}

}  // namespace wobble
