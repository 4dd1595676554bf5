#pragma once
// Vibration on the desktop: an SDL haptic device's rumble, or a game controller's.
#include <memory>

#include "platform/Vibration.h"

namespace wobble {

class SdlVibration : public Vibration {
public:
    // Starts SDL's haptic and controller support; nothing vibrates when neither is there.
    SdlVibration();
    ~SdlVibration() override;
    SdlVibration(const SdlVibration&) = delete;
    SdlVibration& operator=(const SdlVibration&) = delete;

    // Looks for a device (at most every two seconds while none is open) and answers whether one is.
    bool Available() override;
    void Vibrate(int duration_ms, int amplitude) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wobble
