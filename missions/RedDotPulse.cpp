/*
 * Scales a node about its centre in an endless tween sequence. OnEnable records the rest scale and
 * position, and Apply derives each beat from those two.
 */
#include "missions/RedDotPulse.h"

namespace wobble {

RedDotPulse* RedDotPulse::Ensure(Node* dot) {
    if (!dot) return nullptr;
    auto* pulse = dot->GetComponent<RedDotPulse>();
    return pulse ? pulse : dot->AddComponent<RedDotPulse>();
}

void RedDotPulse::Apply(float k) {
    Node* n = node();
    n->scale = base_scale_ * k;
    // A pivot off the centre needs a shift: pivot.x 0, width 100, k 1.25 gives -12.5.
    n->position = {base_pos_.x + (0.5f - n->pivot.x) * n->size.x * base_scale_.x * (1 - k),
                   base_pos_.y + (0.5f - n->pivot.y) * n->size.y * base_scale_.y * (1 - k)};
}

void RedDotPulse::OnEnable() {
    base_scale_ = node()->scale;
    base_pos_ = node()->position;
    const NodeHandle h = handle();
    auto apply = [h](float k) {
        if (auto* self = Resolve<RedDotPulse>(h)) self->Apply(k);
    };
    seq_ = Tweens::Sequence(node()->Handle());
    seq_.Append(Tweens::Value(1, maxScale, growTime, apply, node()->Handle(), Ease::InOutSine));
    seq_.AppendInterval(holdTime);
    seq_.Append(Tweens::Value(maxScale, 1, shrinkTime, apply, node()->Handle(), Ease::InOutSine));
    seq_.AppendInterval(holdTime);
    seq_.SetLoops(-1).SetUnscaled();
}

void RedDotPulse::OnDisable() {
    seq_.Kill();
    // Back to rest, so the next OnEnable doesn't record a half-grown dot.
    Apply(1);
}

}  // namespace wobble
