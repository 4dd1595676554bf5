#pragma once
// A tutorial hand that taps in place while it shows, so it reads as "tap here" and not as decoration.
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"
#include "platform/tween/Tween.h"

namespace wobble {

class PointingHand : public Component {
public:
    // The hand presses down to this share of its size and back, once per period.
    static constexpr float kPressScale = 0.88f, kPressPeriod_sec = 0.9f;

    void OnEnable() override;
    void OnDisable() override;

private:
    bool has_rest_ = false;
    Vec2 rest_scale_{1, 1};
    TweenHandle tap_;
};

}  // namespace wobble
