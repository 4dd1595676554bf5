#pragma once
// One pointer stream for mouse and touch, hit testing of the topmost interactive element, drags,
// the back key and typed text.
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

struct PointerEvent {
    int pointer_id = 0;
    Vec2 position;  // world coordinates (canvas centre origin, y up)
    Vec2 press_position;
    Vec2 delta;  // since the previous move
    bool dragging = false;
};

// Implemented by components that react to the pointer. Events go to the first handler found walking
// up from the element hit.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool WantsPointer() const { return true; }  // false: pass to the parent
    virtual void OnPointerDown(PointerEvent&) {}
    virtual void OnPointerUp(PointerEvent&) {}
    // Press and release on the same handler without a drag in between.
    virtual void OnPointerClick(PointerEvent&) {}
    // Drag handlers: a press that moves past the threshold becomes a drag of the first of these above it.
    virtual bool HandlesDrag() const { return false; }
    virtual void OnBeginDrag(PointerEvent&) {}
    virtual void OnDrag(PointerEvent&) {}
    virtual void OnEndDrag(PointerEvent&) {}
};

// Says whether a node takes hits: an image with hits on, a button...; walking stops at the topmost one.
class RaycastTarget {
public:
    virtual ~RaycastTarget() = default;
    virtual bool BlocksPointer() const = 0;
};

// A group that can let hits pass through its whole subtree (a canvas group that blocks nothing).
class PointerFilter {
public:
    virtual ~PointerFilter() = default;
    virtual bool AcceptsHits() const = 0;
};

// Receives typed text while it has the keyboard focus.
class TextReceiver {
public:
    virtual ~TextReceiver() = default;
    virtual void OnTextInput(const std::string& utf8) = 0;
    virtual void OnBackspace() = 0;
    virtual void OnFocusLost() = 0;
};

class Input {
public:
    static Input& Get();
    static constexpr float kDragThreshold = 12.0f;  // canvas units

    void PointerDown(int pointer_id, Vec2 world);
    void PointerMove(int pointer_id, Vec2 world);
    void PointerUp(int pointer_id, Vec2 world);
    void BackKey() { back_pressed_ = true; }
    void Text(const std::string& utf8);
    void Backspace();

    // True during the frame the back key was pressed.
    bool BackPressedThisFrame() const { return back_this_frame_; }
    // Nodes pressed this frame (for touch haptics), in order.
    const std::vector<NodeHandle>& PressedThisFrame() const { return pressed_this_frame_; }
    // Presses this frame, on anything or on nothing.
    int PressCountThisFrame() const { return press_count_this_frame_; }
    // Where the primary pointer is (the last position seen), and whether it is down.
    Vec2 PointerPosition() const { return last_position_; }
    bool PointerHeld() const { return !presses_.empty(); }

    // The topmost node that takes hits at this point, or nullptr.
    Node* HitTest(Vec2 world);

    void SetFocus(TextReceiver* receiver, NodeHandle owner);
    TextReceiver* Focus() const;

    // Called once a frame after the events were fed in and before updates: latches the back key.
    void BeginFrame();
    // Called after the frame: forgets this frame's presses.
    void EndFrame();
    void Reset();

    Event<> OnBackKey;  // raised in BeginFrame when the back key was pressed

private:
    struct Press {
        int pointer_id;
        NodeHandle pressed;       // the handler's node that got the down
        PointerHandler* handler;  // valid while `pressed` resolves
        NodeHandle dragged;
        PointerHandler* drag_handler = nullptr;
        PointerEvent event;
    };
    Press* FindPress(int pointer_id);

    std::vector<Press> presses_;
    std::vector<NodeHandle> pressed_this_frame_;
    int press_count_this_frame_ = 0;
    bool back_pressed_ = false;
    bool back_this_frame_ = false;
    Vec2 last_position_;
    TextReceiver* focus_ = nullptr;
    NodeHandle focus_owner_;
};

}  // namespace wobble
