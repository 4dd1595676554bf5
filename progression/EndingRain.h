#pragma once
// The gold rain that ends the escape ending: one falling item per Drop. The fever round's rain takes
// over through `create` when it is there; until then a plain coin falls, turns and is gone at the bottom.
#include <functional>

#include "platform/scene/Node.h"

namespace wobble {

class EndingRain {
public:
    // Drops one rain item under parent (a canvas-covering node).
    static void Drop(Node* parent);
    // Creates one fever rain item under the parent; set by the fever round.
    static std::function<void(Node* parent)> create;
};

// The stand-in rain item: falls from above the canvas at a random x, turning, and destroys itself below.
class EndingRainCoin : public Component {
public:
    static constexpr float kSize = 72;
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;
    float speed = 420, spin = 90;  // canvas units and degrees a second
};

}  // namespace wobble
