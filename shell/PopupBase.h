#pragma once
// What every popup shares: while visible it is on the back-key stack, Open brings it to the front with
// the entry animation, Close hides it and raises OnClose. Concrete popups derive from it and subscribe
// their buttons in OnEnableChild.
//
// Closing is immediate for the game: the popup is hidden (off the back stack, its hooks run, no longer
// counted as open, OnClose raised) within Close. What the player sees goes on for a moment: a stand-in
// after the popup in its layer keeps drawing it as it shrinks and fades, taking no touches. Opening it
// again meanwhile ends that at once.
#include "platform/Event.h"
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

class PopupBase : public Component {
public:
    // The entry: the panel grows from this fraction of its size with an out-back ease while the dim fades in.
    static constexpr float kOpenStartScale = 0.8f;
    static constexpr float kOpenDuration_sec = 0.25f;
    // The exit: the panel shrinks to this fraction while the whole popup, dim included, fades out.
    static constexpr float kCloseEndScale = 0.85f;
    static constexpr float kCloseDuration_sec = 0.18f;

    // Raised after Close hid the popup.
    Event<> OnClose;
    // Whether the back key closes this popup. Either way a popup on top keeps the key from those below.
    bool useBackButton = true;

    // Draws the popup above its siblings, shows it and plays the entry animation. Overrides end here.
    virtual void Open();
    // Hides the popup, then raises OnClose; a popup that is already hidden stays quiet. Overrides end here.
    virtual void Close();
    // The popup's back action while it is the topmost one on the stack: closes it when useBackButton.
    virtual void OnBackPressed();
    // Whether the entry animation is still running.
    bool IsAnimating() const { return animating_; }
    // Whether the exit animation is still on screen (the popup itself is already closed).
    bool IsClosingOnScreen() const { return closing_.Alive(); }

    // Registers the back action, then runs OnEnableChild; popups customise the hooks instead.
    void OnEnable() final;
    // Unregisters the back action, then runs OnDisableChild; a running entry animation snaps to its end.
    void OnDisable() final;
    // Advances the entry animation. A popup that overrides Update or WantsUpdate calls these as well.
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return animating_; }

protected:
    // Runs each time the popup becomes visible, after it joined the back stack: subscribe here.
    virtual void OnEnableChild() {}
    // Runs each time the popup is hidden, after it left the back stack: unsubscribe here.
    virtual void OnDisableChild() {}

private:
    // The panel is the first child named "pop_…" or "root" (else the popup itself); the dim is "btn_dimmed" or
    // "img_dimmed". Their resting scale and alpha are read once, before any animation touched them.
    void FindAnimatedParts();
    void ApplyAnimation(float progress);
    void StartCloseAnimation();
    void StopCloseAnimation();

    bool animating_ = false;
    float elapsed_sec_ = 0;
    bool parts_found_ = false;
    NodeHandle panel_;
    NodeHandle dim_;
    Vec2 panel_rest_scale_{1, 1};
    float dim_rest_alpha_ = 1;
    NodeHandle closing_;  // the stand-in that draws the exit
};

}  // namespace wobble
