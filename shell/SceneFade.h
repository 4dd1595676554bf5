#pragma once
// Screens change through a short fade, never a cut: a full-screen veil in the room's wall colour fades
// in over the old screen (taking touches, so nothing on it is pressed twice), the new screen is loaded
// under it, and it fades out again without taking touches, so the new screen answers at once.
#include <functional>

#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

class SceneFade : public Component {
public:
    static constexpr const char* kObjectName = "[SceneFade]";
    static constexpr float kOutDuration_sec = 0.12f;
    static constexpr float kInDuration_sec = 0.18f;
    static Color VeilColour() { return Color::FromHex("#FFF6E0"); }

    // Fades the screen out, runs load (which asks for the next scene), and fades back in. A second
    // call before load ran replaces it; one during the fade-in fades out again from where it was.
    static void Run(std::function<void()> load);
    // The veil, or nullptr when no fade ever ran.
    static SceneFade* Existing();

    // 0 = clear, 1 = covering the screen.
    float Coverage() const { return coverage_; }
    bool Busy() const { return phase_ != Phase::Idle; }

    bool WantsUpdate() const override { return Busy(); }
    void Update(float dt_sec) override;

private:
    enum class Phase { Idle, Out, In };
    void Apply();

    Phase phase_ = Phase::Idle;
    float coverage_ = 0;
    std::function<void()> load_;
};

}  // namespace wobble
