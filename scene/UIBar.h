#pragma once
// A value bar: the node's height shows value_tmp out of value_max. Immediate sets jump; animated sets
// glide over 1 s with an out-cubic ease. Give the node a bottom pivot so the bar grows upwards.
#include "platform/scene/Node.h"
#include "platform/tween/Tween.h"

namespace wobble {

class UIBar : public Component {
public:
    static constexpr float kAnimSec = 1.0f;

    // The value of a full bar.
    float value_max = 100;
    // The target of the last write.
    float value = 100;
    // What the bar shows now.
    float value_tmp = 100;
    // The full height; zero or less takes the node's height the first time the bar is drawn.
    float height_init = 0;

    // Sets the maximum, the target and the shown value to max, without animation.
    void Init(float max);
    // Clamps n to 0..max and shows it at once, stopping any animation.
    void SetValue(float n);
    // The target value.
    float Value() const { return value; }
    // Clamps n to 0..max and glides the shown value there from wherever it is now.
    void SetValueAnimated(float n);

    // Stops a running glide.
    void OnDestroy() override;

private:
    void ApplyHeight();

    TweenHandle tween_;
    bool height_known_ = false;
};

}  // namespace wobble
