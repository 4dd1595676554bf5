#pragma once
// The boost's two buttons on the game screen. Each shows only while its offer holds and a rewarded ad is
// ready, and watching the ad adds its time: AD2xButton starts a 5-minute boost when none runs,
// AD2xMoreButton adds 30 minutes in the last 5 minutes of one. The face ("image") pulses while shown.
#include <cstdint>
#include <string>

#include "platform/Event.h"
#include "platform/scene/Node.h"
#include "platform/tween/Tween.h"

namespace wobble {

class AD2xOfferButton : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;
    // Shows or hides the button for the offer as it stands now.
    void Refresh();
    // Shows the rewarded ad (on the game screen's idle state only); the reward adds the time.
    void OnClick();
    bool IsShown() const { return shown_; }

protected:
    // Whether the offer holds for this much boost time left (ms).
    virtual bool Offered(int remaining_ms) const = 0;
    virtual const char* AdType() const = 0;
    virtual std::int64_t SpanMs() const = 0;

private:
    void SetShown(bool shown);
    ScopedConnection click_, change_;
    TweenHandle pulse_;
    bool shown_ = false;
    bool applied_ = false;
};

class AD2xButton : public AD2xOfferButton {
protected:
    bool Offered(int remaining_ms) const override { return remaining_ms <= 0; }
    const char* AdType() const override { return "adx2"; }
    std::int64_t SpanMs() const override { return 300000; }
};

class AD2xMoreButton : public AD2xOfferButton {
protected:
    bool Offered(int remaining_ms) const override { return remaining_ms >= 1 && remaining_ms <= 300000; }
    const char* AdType() const override { return "adx2more"; }
    std::int64_t SpanMs() const override { return 1800000; }
};

// The time left of a running boost, "mm:ss" in the child "tf_time"; hidden when none runs (and on the
// first run).
class AD2xTimer : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    bool WantsUpdate() const override { return true; }
    void Update(float) override { Refresh(); }
    void Refresh();
    // Whole minutes and seconds, both two digits ("04:59", "34:59").
    static std::string Format(int remaining_ms);

private:
    ScopedConnection change_;
};

void RegisterAD2xWidgets();

}  // namespace wobble
