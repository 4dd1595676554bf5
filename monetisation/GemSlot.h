#pragma once
// The gem section's rows: a gem pack for money, and the free or ad-paid 10 gems.
#include "monetisation/RewardedSlot.h"

namespace wobble {

class GemSlot : public ShopSlot {
protected:
    const ShopSlotLabels& Labels() const override;
    // Starts the pack's purchase through the section.
    void OnClick() override;
};

class GemSlotAd : public RewardedSlot {
public:
    static constexpr int kGems = 10;
    // "freeGem" / "gem", the "ad_gem" placement, "shop-ad-freegem" / "shop-ad-gem".
    static const RewardedSlotKind& GemKind();

protected:
    const ShopSlotLabels& Labels() const override;
    const RewardedSlotKind& Kind() const override { return GemKind(); }
};

}  // namespace wobble
