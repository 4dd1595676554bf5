#pragma once
// A pressable element: squashes while held, springs back on release, and raises its click.
#include <functional>

#include "platform/Event.h"
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"

namespace wobble {

class Button : public Component, public PointerHandler {
public:
    // Raised on a click (press and release over the button) while interactable.
    Event<> onClick;
    // Raised on every press while interactable.
    Event<> onPointerDown;
    bool interactable = true;
    // The press animation: 0.92 while held, then 1.05 and back to 1.
    bool animate = true;

    // Interactable here and not switched off by a group above.
    bool IsPressable() const;
    // Runs a click from code (tests and scripted checks use real pointer events instead).
    void Click();

    // Sounds and haptics that every button gets: set once by the sound service.
    static std::function<void(Button&)> on_any_press;
    static std::function<void(Button&)> on_any_release;

    void OnPointerDown(PointerEvent&) override;
    void OnPointerUp(PointerEvent&) override;
    void OnPointerClick(PointerEvent&) override;
    void OnDisable() override;
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return animate; }

private:
    enum class Phase { Rest, Held, Overshoot, Settle };
    Phase phase_ = Phase::Rest;
    float t_ = 0;
    bool pressed_ = false;
    Vec2 base_scale_{1, 1};
    float squash_ = 1;
};

}  // namespace wobble
