#pragma once
// The level-20 popups: the celebration after a free doubling step, and the explanation of the step
// that the upgrade screen shows over itself on the first runs.
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/tween/Tween.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupLv20 : public PopupBase {
public:
    // The popup's registry and template name.
    static constexpr const char* kName = "PopupLv20";
    // One-shot mark consumed by the first level-20 celebration.
    static constexpr int kFirstLv20Mark = 55;
    // The value holds at half this long before counting up over kCountDuration_sec.
    static constexpr double kCountDelay_sec = 0.5;
    static constexpr float kCountDuration_sec = 0.5f;
    // The popup ignores back and its close button this long after each Init.
    static constexpr double kUnlockDelay_sec = 1.0;
    // How long the close button takes to pop in once it works.
    static constexpr float kButtonPop_sec = 0.3f;

    // Shows an interstitial and calls done once it closed (or was skipped); filled by the ads code.
    // Empty means no ads: the offer completes at once.
    static std::function<void(std::function<void()> done)> show_interstitial;

    using PopupBase::Open;
    // Logs the opening, builds or reuses the popup, fills it for the upgrade type, opens it and starts
    // the confetti; nullptr (logged) when the template is missing.
    static PopupLv20* Open(int type);
    // Runs the interstitial hook when the player is past the first run, else (or without a hook) only
    // done; done always runs exactly once.
    static void OfferInterstitial(std::function<void()> done = nullptr);
    // The family's per-unit text of an amount; a type outside the three families gets the bare amount.
    static std::string ValueText(int type, double amount);

    // Fills the popup for the type whose level-20 step was just taken and starts its timed steps.
    void Init(int type);

    // Bumped whenever the popup hides, so delayed steps of an older showing do nothing.
    int unlockGen = 0;
    // The running value count-up.
    TweenHandle valueTween;
    // What the value text shows now and where the count-up ends.
    double shown_value = 0;
    double target_value = 0;
    // The upgrade type shown, -1 before Init.
    int type = -1;

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void StartUnlock();
    void StartCountUp();
    void ShowValue(double amount);
    void SetText(const char* path, const std::string& text);

    ScopedConnection close_;
    TimerId count_timer_ = 0;
    TimerId unlock_timer_ = 0;
};

class PopupShopLv20 : public PopupBase {
public:
    // The popup's registry and template name.
    static constexpr const char* kName = "PopupShopLv20";
    // The explanation popup while it is shown, else nullptr.
    static PopupShopLv20* pop;

    // Opens the explanation popup (it becomes pop); nullptr (logged) when the template is missing.
    static PopupShopLv20* Create();

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
