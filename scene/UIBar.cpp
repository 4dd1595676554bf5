/*
 * Maps a value to a node's height, and kills the running glide before each write so an older
 * animation cannot overwrite a newer value.
 */
#include "scene/UIBar.h"

#include <algorithm>

#include "platform/tween/Ease.h"

namespace wobble {

void UIBar::ApplyHeight() {
    Node& n = *node();
    // The full height is captured once, because the last line of this method overwrites the node's
    // height.
    if (!height_known_) {
        height_known_ = true;
        if (height_init <= 0) height_init = n.size.y;
    }
    // Height 200, maximum 100 and shown value 25 give 50.
    n.size.y = value_max > 0 ? height_init * value_tmp / value_max : 0;
}

void UIBar::Init(float max) {
    tween_.Kill();
    value_max = max;
    value = value_tmp = max;
    ApplyHeight();
}

void UIBar::SetValue(float n) {
    tween_.Kill();
    value = value_tmp = std::clamp(n, 0.0f, std::max(0.0f, value_max));
    ApplyHeight();
}

void UIBar::SetValueAnimated(float n) {
    tween_.Kill();
    value = std::clamp(n, 0.0f, std::max(0.0f, value_max));
    tween_ = Tweens::Value(
        value_tmp, value, kAnimSec,
        [this](float v) {
            value_tmp = v;
            ApplyHeight();
        },
        node()->Handle(), Ease::OutCubic);
}

void UIBar::OnDestroy() {
    tween_.Kill();
}

}  // namespace wobble
