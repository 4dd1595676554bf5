#pragma once
// The feel every button shares: a light vibration on touch and the press and release clicks.
#include "platform/scene/Node.h"

namespace wobble {

// Each frame, a touch that began on a pressable button or toggle vibrates lightly.
class ButtonHaptic : public Component {
public:
    // The one "ButtonHaptic" object, kept for the whole run.
    static void Create();
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;
};

// Press plays "sound_btn2", release after a press "sound_btn1", both at VOLUME, on every button.
struct ButtonSfx {
    static constexpr float VOLUME = 0.66f;
    static void Install();
};

}  // namespace wobble
