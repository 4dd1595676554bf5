#pragma once
// One day of the attendance calendar: its day label, its gems, and how it looks claimed, claimable
// (green and pulsing) or still ahead. The seventh slot is the big one with a frame while it waits.
#include <string>

#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"
#include "platform/tween/Tween.h"

namespace wobble {

class Button;

class DaySlotView {
public:
    static constexpr float PULSE_SCALE = 1.05f;
    static constexpr float PULSE_TIME = 0.6f;
    static constexpr float PAST_TEXT_ALPHA = 0.5f;
    static constexpr float FRAME_MARGIN = 12.0f;
    static constexpr int kLastIndex = 6;

    // Looks up the slot's parts under node; any of them may be missing. Colours are read now.
    DaySlotView(Node* node, int index);
    DaySlotView() = default;

    // Draws the slot; day_label is "Claim" or "Day n" as the caller worded it.
    void Set(const std::string& day_label, int gems, bool done, bool claimable);
    Button* GetButton() const;
    Node* GetNode() const { return root_.Get(); }
    bool IsPulsing() const { return pulse_.IsActive(); }

private:
    int index_ = 0;
    NodeHandle root_, day_, amount_, green_, check_, dim_, frame_;
    Vec2 base_scale_{1, 1};
    Color day_color_, amount_color_;
    TweenHandle pulse_;
};

}  // namespace wobble
