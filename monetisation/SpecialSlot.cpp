/*
 * Ties the starter pack's row to the shared slot code: it names the row's child nodes and passes a
 * buy click up to the enclosing ShopSpecial, which starts the purchase.
 */
#include "monetisation/SpecialSlot.h"

#include "monetisation/ShopSpecial.h"
#include "scene/BtnEnable.h"

namespace wobble {

const ShopSlotLabels& SpecialSlot::Labels() const {
    static const ShopSlotLabels labels{"tf_title", "tf_desc", nullptr, "btn/on/tf_pay", nullptr};
    return labels;
}

void SpecialSlot::OnEnable() {
    // The two-state button passes on only the clicks of its enabled state.
    if (auto* b = node()->FindComponent<BtnEnable>("btn"))
        click_ = b->OnClick.Add([h = handle()](Node*) {
            // Resolved at click time, so a click does nothing once the row is gone.
            auto* s = Resolve<SpecialSlot>(h);
            if (auto* section = s ? s->node()->GetComponentInParent<ShopSpecial>() : nullptr)
                section->Purchase(s->data.productType);
        });
}

void SpecialSlot::OnDisable() {
    click_.Disconnect();
}

}  // namespace wobble
