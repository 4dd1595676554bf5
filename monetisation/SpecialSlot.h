#pragma once
// The starter pack's row; its button shows its off state once the pack has been bought.
#include "monetisation/ShopSlotData.h"

namespace wobble {

class SpecialSlot : public ShopSlot {
public:
    void OnEnable() override;
    void OnDisable() override;

protected:
    const ShopSlotLabels& Labels() const override;

private:
    ScopedConnection click_;
};

}  // namespace wobble
