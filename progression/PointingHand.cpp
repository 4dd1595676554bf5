/*
 * Loops a scale tween while the node is enabled and restores the resting size afterwards.
 */
#include "progression/PointingHand.h"

namespace wobble {

void PointingHand::OnEnable() {
    Node& n = *node();
    // Taken on the first enable only, so later ones start from the same size.
    if (!has_rest_) {
        has_rest_ = true;
        rest_scale_ = n.scale;
    }
    n.scale = rest_scale_;
    // Half a period each way: 0.45 s down, 0.45 s back.
    tap_ = Tweens::ScaleTo(&n, rest_scale_ * kPressScale, kPressPeriod_sec * 0.5f, Ease::InOutQuad)
               .SetLoops(-1, LoopType::Yoyo);
}

void PointingHand::OnDisable() {
    tap_.Kill();
    node()->scale = rest_scale_;
}

}  // namespace wobble
