#pragma once
// Timed input for headless runs. One command a line, in canvas pixels (origin at the top-left corner of
// the 640 x 1136 canvas, y down, as in a screenshot):
//   at FRAME tap X Y                   press at FRAME, release two frames later
//   at FRAME tap @PATH                 the same on the centre of the node at PATH on that frame
//   at FRAME drag X1 Y1 X2 Y2 FRAMES   press, move in a straight line over FRAMES frames, release
//   at FRAME drag @PATH DX DY FRAMES   from the node's centre by DX DY canvas pixels
//   at FRAME key back                  the back key (Escape, Android back)
//   at FRAME text "..."                typed text for the focused field (\" and \\ escape)
//   at FRAME key backspace
//   at FRAME pause | resume            the app goes to the background / comes back
// A PATH is looked up under the scene (its template's root first) and then under the persistent layers
// ("PopupUpgrade/pop_upgrade/btn_close" finds the popup under "[PopupManager]"); @"a path" may hold
// spaces. A missing or hidden node stops the run. Blank lines and lines starting with # are ignored.
#include <string>
#include <vector>

#include "platform/scene/Math2D.h"

namespace wobble {

class FrameLoop;
class Node;

class InputScript {
public:
    // Parses a script; false with "line N: reason" on the first bad line.
    bool Parse(const std::string& text, std::string* error);
    // Feeds everything due at this frame into Input and the loop's pause and focus. False with
    // "line N: reason" when a node named by path is missing or hidden: the run should stop.
    bool Feed(long frame, FrameLoop& loop, std::string* error);
    bool Empty() const { return events_.empty(); }
    long LastFrame() const;

    // Canvas pixels (top-left origin) to world coordinates (centre origin, y up).
    static Vec2 CanvasToWorld(float x, float y) { return {x - 320.0f, 568.0f - y}; }
    // The node a script path names: the first match that is active in the hierarchy, else the first
    // match (hidden), else nullptr.
    static Node* FindByPath(const std::string& path);
    // The centre of a node's rectangle in world coordinates.
    static Vec2 WorldCentre(const Node& node);

private:
    enum class Kind { Down, Move, Up, Back, Text, Backspace, Pause, Resume };
    struct Event {
        long frame;
        Kind kind;
        Vec2 pos;  // world; relative to the gesture's node centre when the gesture names a path
        std::string text;
        int gesture = -1;  // index into gestures_ for pointer events
        int line = 0;
    };
    struct Gesture {
        std::string path;  // empty: absolute positions
        Vec2 origin;       // resolved at the press
    };
    std::vector<Event> events_;
    std::vector<Gesture> gestures_;
};

}  // namespace wobble
