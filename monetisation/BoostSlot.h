#pragma once
// The boost section's rows: a boost paid in gems, and the free or ad-paid gold gift.
#include "monetisation/RewardedSlot.h"

namespace wobble {

class BoostSlot : public ShopSlot {
protected:
    const ShopSlotLabels& Labels() const override;
    // Buys the row's boost through the section.
    void OnClick() override;
};

class BoostSlotAd : public RewardedSlot {
public:
    // The gift is nine minutes of the income at the moment it is paid.
    static constexpr double kGiftSeconds = 9 * 60;
    // "freeGold" / "gold", the "ad_gold" placement, "shop-ad-freegold" / "shop-ad-gold".
    static const RewardedSlotKind& GoldKind();

protected:
    const ShopSlotLabels& Labels() const override;
    const RewardedSlotKind& Kind() const override { return GoldKind(); }
};

}  // namespace wobble
