#pragma once
// The device's vibration motor (a phone's, or a game controller's rumble on the desktop).
namespace wobble {

class Vibration {
public:
    virtual ~Vibration() = default;
    // Whether anything can vibrate right now; asking may look for a newly attached device.
    virtual bool Available() = 0;
    // One pulse of duration_ms at amplitude 1..255 (out of range is clamped); nothing when unavailable.
    virtual void Vibrate(int duration_ms, int amplitude) = 0;
};

}  // namespace wobble
