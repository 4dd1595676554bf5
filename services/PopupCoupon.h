#pragma once
// The coupon popup: a code field, OK, the answer's message, and the gems flying in when a code pays.
// Each showing has its own CouponManager; closing the popup drops it, so a late answer is ignored.
#include <memory>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Math2D.h"
#include "shell/PopupBase.h"

namespace wobble {

class CouponManager;

// A gem reward as it is shown: gems fly from `from_local` (popup layer) to the gem display pulsing a
// small haptic each, a "+value" label rises there at twice its size, and the cash sound plays.
void ShowGemRewardFx(int gems, double shown_value, Vec2 from_local);

class PopupCoupon : public PopupBase {
public:
    static constexpr const char* kName = "PopupCoupon";
    // Longest code the field takes (the longest code handed out has 11 letters).
    static constexpr int kCodeLimit = 20;
    static constexpr double kMessage_sec = 2.0;
    // Alpha of OK while a check runs.
    static constexpr float kBusyAlpha = 0.5f;
    // Messages: 1 already used, 2 not valid, 3 the service could not be reached.
    enum Message { kUsed = 1, kNotValid = 2, kUnreachable = 3 };

    // A code waiting to be filled in (a tapped coupon reminder), taken by the next showing.
    static std::string ready_coupon;

    // Opens the popup; nullptr when its template is missing.
    static PopupCoupon* Create();
    // Opens it when a code is waiting (the game screen calls this each time it shows).
    static void CheckResumed();
    // Makes the registry build this class for "PopupCoupon".
    static void Register();

    // OK: checks the typed code when there is one and no check runs, then empties the field.
    void OnClickOk();
    // The check of this showing (nullptr while hidden).
    CouponManager* Manager() const { return manager_.get(); }
    // The message shown at the moment (0: none).
    int ShownMessage() const;

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void OnReward();
    void ShowMessage(int n);
    void SetOkAlpha(float alpha);
    float OkAlpha() const;

    std::unique_ptr<CouponManager> manager_;
    std::vector<ScopedConnection> connections_;
    TimerId hide_message_ = 0;
};

// Shows one of the hints to the codes at random in its "tf" text, a new one every 5 s while visible.
class CouponHint : public Component {
public:
    static constexpr double kInterval_sec = 5.0;
    static constexpr int kCount = 13;
    // The text key of hint n (1..13).
    static std::string HintKey(int n);

    void OnEnable() override;
    void OnDisable() override;
    // The hint on show (1..13), 0 before the first.
    int Shown() const { return shown_; }

private:
    void ShowRandom();

    TimerId timer_ = 0;
    int shown_ = 0;
};

}  // namespace wobble
