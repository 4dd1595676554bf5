/*
 * Describes the gem section's rows: label paths, the purchase a pack's click starts and the gem
 * gift's payment and effect. A pack goes through its section, while the gift adds gems to the
 * wallet directly.
 */
#include "monetisation/GemSlot.h"

#include "economy/GoldManager.h"
#include "monetisation/ShopGem.h"
#include "services/PopupCoupon.h"

namespace wobble {

const ShopSlotLabels& GemSlot::Labels() const {
    static const ShopSlotLabels labels{"group/group/tf_title", "group/tf_desc", nullptr, "btn/tf_pay", nullptr};
    return labels;
}

void GemSlot::OnClick() {
    // A row outside a ShopGem parent does nothing on click.
    if (auto* section = node()->GetComponentInParent<ShopGem>()) section->Purchase(data.productType);
}

const RewardedSlotKind& GemSlotAd::GemKind() {
    static const RewardedSlotKind kind{
        "freeGem", "gem", "ad_gem", "shop-ad-freegem", "shop-ad-gem",
        [] {
            // The wallet takes whole gems, but the shared reward callbacks carry the amount as a
            // double, hence the casts here and in the effect.
            GoldManager::GetInstance().AddGem(kGems);
            return static_cast<double>(kGems);
        },
        [](double amount, Vec2 from) { ShowGemRewardFx(static_cast<int>(amount), amount, from); }};
    return kind;
}

const ShopSlotLabels& GemSlotAd::Labels() const {
    static const ShopSlotLabels labels{"group/group/tf_title", "group/tf_desc", nullptr, "btn/group/tf_pay",
                                       nullptr};
    return labels;
}

}  // namespace wobble
