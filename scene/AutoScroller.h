#pragma once
// The room's scrolling: the scroll view follows the pet, keeping it within `distance` units of the
// view's centre, except while a finger is on the view and for a second of real time after it lifts.
#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"

namespace wobble {

class ScrollView;

// Tells when a finger goes down on the scroll view and when it lifts, and passes the pointer on to the
// scroll view so it still scrolls. Put it before the ScrollView on the same node: the first pointer
// handler of a node gets the events.
class ScrollRectHandler : public Component, public PointerHandler {
public:
    // A press on the view, or a drag of the view that started on something inside it.
    Event<> OnPointerDownEvent;
    // The end of that press or drag.
    Event<> OnPointerUpEvent;

    // Only while the scroll view on this node is live; otherwise the pointer goes to the parents.
    bool WantsPointer() const override;
    // Drags of the view go through here to the scroll view.
    bool HandlesDrag() const override;
    void OnPointerDown(PointerEvent& e) override;
    void OnPointerUp(PointerEvent& e) override;
    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;
    // Warns when the ScrollView comes first, where it would take the events itself.
    void OnEnable() override;
    // A finger still down when the view is hidden counts as lifted.
    void OnDisable() override;

private:
    ScrollView* View() const;
    void Down();
    void Up();

    bool held_ = false;
};

class AutoScroller : public Component {
public:
    static constexpr double kResumeSec = 1.0;
    // How fast the room catches up, per second, with the distance beyond the allowed band.
    static constexpr float kFollowRate = 10;

    // Half-width of the band around the view's centre the pet may roam without scrolling.
    float distance = 80;
    // Whether the room follows the pet now.
    bool isAutoScroll = true;

    // Follows again and centres the room on the pet at once.
    void SnapToPet();
    // Follows again, cancelling a pending resume, and enables the scroller.
    void ResumeFollow();

    // The scrolled content "area" and the pet "area/pet"; nullptr when missing.
    Node* Area() const;
    Node* Pet() const;

    // Listens to the ScrollRectHandler on the same node while live.
    void OnEnable() override;
    void OnDisable() override;
    // Moves the area by -a × 10 × dt, a being how far the pet is outside the band.
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return true; }

private:
    void CancelResume();
    void OnPointerDown();
    void OnPointerUp();

    TimerId resume_timer_ = 0;
    ScopedConnection down_;
    ScopedConnection up_;
    bool warned_ = false;
};

}  // namespace wobble
