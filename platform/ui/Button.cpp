/*
 * Turns pointer events into clicks and drives the squash animation as a small state machine. A
 * press enters Held, the release moves on to Overshoot, and Update then runs through Settle back
 * to Rest, scaling the node from the base taken at the press.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/CanvasGroup.h"

namespace wobble {

std::function<void(Button&)> Button::on_any_press;
std::function<void(Button&)> Button::on_any_release;

namespace {
constexpr float kHeld = 0.92f, kOvershoot = 1.05f;
constexpr float kPressSec = 0.06f, kOvershootSec = 0.08f, kSettleSec = 0.12f;
}  // namespace

bool Button::IsPressable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::InteractableAt(*node());
}

void Button::Click() {
    if (IsPressable()) onClick.Invoke();
}

void Button::OnPointerDown(PointerEvent&) {
    if (!IsPressable()) return;
    pressed_ = true;
    if (animate) {
        // Taken only at Rest: a press during the spring-back would otherwise store a half-animated
        // scale as the base, and the button would drift in size.
        if (phase_ == Phase::Rest) base_scale_ = node()->scale;
        phase_ = Phase::Held;
        t_ = 0;
    }
    if (on_any_press) on_any_press(*this);
    onPointerDown.Invoke();
}

void Button::OnPointerUp(PointerEvent&) {
    // The earlier press decides, not IsPressable, so a button switched off while held still
    // springs back and raises its release hook.
    if (!pressed_) return;
    pressed_ = false;
    if (animate && phase_ == Phase::Held) {
        phase_ = Phase::Overshoot;
        t_ = 0;
    }
    if (on_any_release) on_any_release(*this);
}

void Button::OnPointerClick(PointerEvent&) {
    if (IsPressable()) onClick.Invoke();
}

void Button::OnDisable() {
    // A hidden button comes back at rest.
    if (phase_ != Phase::Rest) node()->scale = base_scale_;
    phase_ = Phase::Rest;
    pressed_ = false;
}

void Button::Update(float dt_sec) {
    if (phase_ == Phase::Rest) return;
    t_ += std::max(0.0f, dt_sec);
    auto lerp = [](float a, float b, float k) { return a + (b - a) * std::clamp(k, 0.0f, 1.0f); };
    switch (phase_) {
        case Phase::Held:
            // Starts from the current squash, so pressing again mid-spring does not jump.
            squash_ = lerp(squash_, kHeld, t_ / kPressSec);
            break;
        case Phase::Overshoot:
            squash_ = lerp(kHeld, kOvershoot, t_ / kOvershootSec);
            if (t_ >= kOvershootSec) {
                phase_ = Phase::Settle;
                t_ = 0;
            }
            break;
        case Phase::Settle:
            squash_ = lerp(kOvershoot, 1.0f, t_ / kSettleSec);
            if (t_ >= kSettleSec) {
                phase_ = Phase::Rest;
                squash_ = 1;
            }
            break;
        case Phase::Rest:
            break;
    }
    node()->scale = base_scale_ * squash_;
}

}  // namespace wobble
