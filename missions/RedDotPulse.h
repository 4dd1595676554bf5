#pragma once
// A notification dot that beats while it is shown: it grows around its centre, holds, shrinks, holds,
// on real time, whatever its pivot.
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"
#include "platform/tween/Tween.h"

namespace wobble {

class RedDotPulse : public Component {
public:
    float maxScale = 1.25f;
    float growTime = 0.3f;
    float holdTime = 0.25f;
    float shrinkTime = 0.3f;

    // Adds the pulse to a dot once; the dot may be missing.
    static RedDotPulse* Ensure(Node* dot);
    // Scale factor k about the centre.
    void Apply(float k);

    void OnEnable() override;
    void OnDisable() override;

private:
    Vec2 base_scale_{1, 1};
    Vec2 base_pos_;
    TweenHandle seq_;
};

}  // namespace wobble
