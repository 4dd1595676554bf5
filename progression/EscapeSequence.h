#pragma once
// The escape on the game screen: a key drops, the chick picks it up, opens the door and walks out; the
// screen darkens, the escape ending plays, and the room comes back. A component on the game scene's root
// while it runs, so it ends with the scene.
#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class SceneGame;

class EscapeSequence : public Component {
public:
    static constexpr int kStoryKeys = 10;
    // The key starts this far below the hook and falls to the chick's height.
    static constexpr float kKeyDropBelowHook = 168;
    // Where the chick stops before the door, and how far it walks on through it.
    static constexpr float kBeforeDoor = 110, kThroughDoor = 90;
    // How long the chick's happy hop may take before the walk goes on anyway.
    static constexpr float kHappyFallback_sec = 4;

    // Starts the escape on the game scene (nothing if one already runs). user: a player escape.
    static void Start(SceneGame& scene, bool user);
    // The key template instantiated under area as "mc_key_temp"; nullptr (logged) without the template.
    static Node* CreateKey(Node* area);
    // A story escape that was paid but never rewarded (a kill during it) gets its reward now: 10 keys and
    // stage 5, saved together. Answers whether it mended anything.
    static bool MendInterruptedStoryEscape();

    // The locked screen while the escape runs, and the screen given back.
    static void BeginEscapeInputLock(SceneGame& scene);
    static void EndEscapeInputLock(SceneGame& scene);
    // The reward, once the darkening has covered the screen.
    static void OnEnding2DarkComplete();
    static void FinishEscape(SceneGame& scene);

    enum class Step {
        KeyShine, KeyFall, KeyLanded, WalkToKey, WalkToDoor, BeforeDoor, DoorShake, DoorOpen, Happy,
        WalkOut, Dark, Ending, Done
    };
    Step CurrentStep() const { return step_; }

    bool WantsUpdate() const override { return step_ != Step::Done; }
    void Update(float dt_sec) override;
    void OnDestroy() override;

private:
    void Begin();
    void Go(Step next, float wait_sec = 0) {
        step_ = next;
        wait_ = wait_sec;
        arrived_ = false;
    }
    void Walk(float x);
    void StartDark();

    Step step_ = Step::Done;
    float wait_ = 0, v_ = 0, happy_waited_ = 0;
    float key_x_ = 0, land_y_ = 0;
    bool arrived_ = false;
    NodeHandle key_;
    ScopedConnection motion_;
};

}  // namespace wobble
