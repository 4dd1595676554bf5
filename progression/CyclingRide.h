#pragma once
// The game screen's cycling sequence: the chick drops out of the room, the ride plays, and the room comes
// back as it was. A component on the game scene's root while it runs.
#include "platform/scene/Node.h"

namespace wobble {

class SceneGame;

class CyclingRide : public Component {
public:
    // How long the chick may take to stop after it was sent off before the ride starts anyway.
    static constexpr float kWaitStay_sec = 5;
    // Where the falling chick is out of sight and the ride begins.
    static constexpr float kDropBelow = -1000;

    // Starts the sequence on the game scene (nothing if one already runs).
    static void Start(SceneGame& scene);
    // Hides (or brings back) the room and the bottom bar around an ending presentation.
    static void SetEndingPresentationHidden(SceneGame& scene, bool hidden);
    // Puts the room back after an ending: idle state, back key allowed, the chick at its place, scene "game".
    static void CloseEnding(SceneGame& scene);

    enum class Step { WaitStay, Drop, Ride, Done };
    Step CurrentStep() const { return step_; }

    bool WantsUpdate() const override { return step_ != Step::Done; }
    void Update(float dt_sec) override;

private:
    Step step_ = Step::WaitStay;
    float waited_ = 0, v_ = 0;
};

}  // namespace wobble
