#pragma once
// Timed input for headless runs. One command a line, in canvas pixels (origin at the top-left corner of
// the 640 x 1136 canvas, y down, as in a screenshot):
//   at FRAME tap X Y                   press at FRAME, release two frames later
//   at FRAME drag X1 Y1 X2 Y2 FRAMES   press, move in a straight line over FRAMES frames, release
//   at FRAME key back                  the back key (Escape, Android back)
//   at FRAME text "..."                typed text for the focused field (\" and \\ escape)
//   at FRAME key backspace
// Blank lines and lines starting with # are ignored.
#include <string>
#include <vector>

#include "platform/scene/Math2D.h"

namespace wobble {

class InputScript {
public:
    // Parses a script; false with "line N: reason" on the first bad line.
    bool Parse(const std::string& text, std::string* error);
    // Feeds everything due at this frame into Input.
    void Feed(long frame);
    bool Empty() const { return events_.empty(); }
    long LastFrame() const;

    // Canvas pixels (top-left origin) to world coordinates (centre origin, y up).
    static Vec2 CanvasToWorld(float x, float y) { return {x - 320.0f, 568.0f - y}; }

private:
    enum class Kind { Down, Move, Up, Back, Text, Backspace };
    struct Event {
        long frame;
        Kind kind;
        Vec2 pos;
        std::string text;
    };
    std::vector<Event> events_;
};

}  // namespace wobble
