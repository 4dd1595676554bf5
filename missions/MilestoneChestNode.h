#pragma once
// One chest on a points gauge: shut, glowing and beating while it can be opened, open once taken.
#include "platform/Event.h"
#include "platform/scene/Node.h"
#include "platform/tween/Tween.h"

namespace wobble {

class Button;
class Image;
class Text;

class MilestoneChestNode {
public:
    static constexpr float PULSE_SCALE = 1.24f;
    static constexpr float PULSE_TIME = 0.6f;

    // Looks up the chest's parts under node (its button, "chest", "tf_day"); any of them may be missing.
    explicit MilestoneChestNode(Node* node);
    MilestoneChestNode() = default;

    void Set(int threshold, bool claimed, bool claimable);
    Button* GetButton() const;
    Node* GetNode() const { return node_.Get(); }
    bool IsPulsing() const { return pulse_.IsActive(); }

private:
    void SetPulse(bool on);

    NodeHandle node_, chest_, circle_, closed_, open_, label_;
    Vec2 base_scale_{1, 1};
    TweenHandle pulse_;
};

}  // namespace wobble
