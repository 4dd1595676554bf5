/*
 * Keeps the room centred near the pet while leaving manual scrolling to the ScrollView.
 * ScrollRectHandler takes the pointer first, forwards presses and drags to the ScrollView and
 * reduces them to one down and one up event. AutoScroller listens to that pair: down stops the
 * following, up starts a timer that resumes it. Its Update then moves the area node whenever the
 * pet is outside the allowed band.
 */
#include "scene/AutoScroller.h"

#include "platform/Log.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/ScrollView.h"

namespace wobble {

// ---- ScrollRectHandler

ScrollView* ScrollRectHandler::View() const {
    return node()->GetComponent<ScrollView>();
}

bool ScrollRectHandler::WantsPointer() const {
    const ScrollView* v = View();
    return v && v->IsActiveAndEnabled();
}

bool ScrollRectHandler::HandlesDrag() const {
    // WantsPointer is false without a ScrollView, so the second View() call cannot be null.
    return WantsPointer() && View()->HandlesDrag();
}

void ScrollRectHandler::Down() {
    // A press that turns into a drag arrives here twice. The flag lets one down event out, and Up
    // likewise sends nothing without a down before it.
    if (held_) return;
    held_ = true;
    OnPointerDownEvent.Invoke();
}

void ScrollRectHandler::Up() {
    if (!held_) return;
    held_ = false;
    OnPointerUpEvent.Invoke();
}

void ScrollRectHandler::OnPointerDown(PointerEvent& e) {
    if (ScrollView* v = View()) v->OnPointerDown(e);
    Down();
}

// A press that becomes a drag of this view skips this; its lift is the drag's end.
void ScrollRectHandler::OnPointerUp(PointerEvent&) {
    Up();
}

void ScrollRectHandler::OnBeginDrag(PointerEvent& e) {
    if (ScrollView* v = View()) v->OnBeginDrag(e);
    Down();
}

void ScrollRectHandler::OnDrag(PointerEvent& e) {
    if (ScrollView* v = View()) v->OnDrag(e);
}

void ScrollRectHandler::OnEndDrag(PointerEvent& e) {
    if (ScrollView* v = View()) v->OnEndDrag(e);
    Up();
}

void ScrollRectHandler::OnEnable() {
    for (const auto& c : node()->Components()) {
        // Reaching this component first proves the order is right, so the search stops without a
        // warning.
        if (c.get() == this) break;
        if (dynamic_cast<ScrollView*>(c.get())) {
            Log::Warn("scroll",
                      node()->Path() +
                          ": ScrollRectHandler comes after the ScrollView, so it never sees the pointer");
            break;
        }
    }
}

void ScrollRectHandler::OnDisable() {
    Up();
}

// ---- AutoScroller

Node* AutoScroller::Area() const {
    return node()->Find("area");
}

Node* AutoScroller::Pet() const {
    return node()->Find("area/pet");
}

void AutoScroller::OnEnable() {
    auto* handler = node()->GetComponent<ScrollRectHandler>();
    if (!handler) {
        if (!warned_) Log::Warn("scroll", node()->Path() + ": AutoScroller without a ScrollRectHandler");
        warned_ = true;
        return;
    }
    down_ = handler->OnPointerDownEvent.Add([this] { OnPointerDown(); });
    up_ = handler->OnPointerUpEvent.Add([this] { OnPointerUp(); });
}

void AutoScroller::OnDisable() {
    down_.Disconnect();
    up_.Disconnect();
}

void AutoScroller::CancelResume() {
    NodeTimers::Cancel(resume_timer_);
    resume_timer_ = 0;
}

void AutoScroller::OnPointerDown() {
    isAutoScroll = false;
    CancelResume();
}

void AutoScroller::OnPointerUp() {
    // Each lift restarts the full second, so quick repeated touches do not resume the following
    // early.
    CancelResume();
    resume_timer_ = NodeTimers::After(
        handle(), kResumeSec,
        [this] {
            resume_timer_ = 0;
            isAutoScroll = true;
        },
        TimeKind::Unscaled);
}

void AutoScroller::SnapToPet() {
    CancelResume();
    isAutoScroll = true;
    Node* area = Area();
    Node* pet = Pet();
    if (!area || !pet) return;
    // The pet's place in the view is its own x plus the area's x, so the negated value puts it at
    // 0, the centre.
    area->position.x = -pet->position.x;
    // Stops leftover scroll motion, which would carry the room away from the pet again.
    if (auto* view = node()->GetComponent<ScrollView>()) view->StopMovement();
}

void AutoScroller::ResumeFollow() {
    CancelResume();
    isAutoScroll = true;
    SetEnabled(true);
}

void AutoScroller::Update(float dt_sec) {
    if (!isAutoScroll) return;
    Node* area = Area();
    Node* pet = Pet();
    if (!area || !pet) return;
    // With the pet at 300, the area at -100 and a distance of 80, s is 200 and a is 120. A frame
    // of 1/60 s moves the area by 120 * 10 / 60 = 20 to the left, so the catch-up slows as the pet
    // nears the band.
    const float s = pet->position.x + area->position.x;
    float a = 0;
    if (s > distance) {
        a = s - distance;
    } else if (s < -distance) {
        a = s + distance;
    }
    if (a != 0) area->position.x -= a * kFollowRate * dt_sec;
}

}  // namespace wobble
