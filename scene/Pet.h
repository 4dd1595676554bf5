#pragma once
// The chick in the room: which animation it plays, where it walks, how it reacts to taps, food,
// washing and the ball, and when it tells the screen that an animation finished.
#include <functional>
#include <string>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"

namespace wobble {

class ClipPlayer;

enum class PetState {
    NONE = 0,
    STAY = 1,
    WALK = 2,
    HAPPY = 3,
    NEED = 4,
    SAD = 5,
    FOOD = 6,
    WASHING = 7,
    JUMP = 8,
    AGG = 9,
    HIT = 10
};

// The animation label of a state: its lower-case name.
const char* PetStateLabel(PetState state);

class Pet : public Component, public PointerHandler, public RaycastTarget {
public:
    static constexpr float kWalkSpeed = 1.7f, kFleeSpeed = 3.0f;

    PetState State() const { return state; }
    void SetState(PetState v);
    // Walks to x and calls arrived there; the pet ignores its own wandering meanwhile.
    void WalkTo(float x, std::function<void()> arrived);
    void SetHoldKey(bool hold);
    // Sets the walk target and faces it.
    void SetTarget(float x);
    void SetPetDirection(bool is_right) { isPetDirectionRight = is_right; }
    void RandomTarget();
    // Stops the timed behaviour in progress.
    void StopCoroutine();

    Event<PetState> OnMotionFinish;
    Event<> OnTouch;
    // Called when a hit animation ends and the pet walks off (the screen lowers its care values).
    std::function<void()> onGameUp;
    // Whether a fever round runs (the pet then stands still); empty means never.
    static std::function<bool()> fever_running;

    PetState state = PetState::NONE;
    std::string LastHitSequence;
    float district = 350;
    float target = 0;
    float speed = kWalkSpeed;
    bool isPetDirectionRight = false;
    bool lockWalk = false;

    void OnEnable() override;
    void OnDisable() override;
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;
    void OnPointerDown(PointerEvent&) override { OnTouch.Invoke(); }
    bool BlocksPointer() const override { return true; }
    // The relay's finish: what the pet does when an animation ends.
    void OnAnimationFinished(const std::string& label);

private:
    ClipPlayer* Clip() const;
    void Play(const std::string& label);
    void Walk(float dt_sec);
    void StartWait();
    void Flee();

    std::function<void()> onArrive;
    TimerId running_ = 0;
    TimerId enter_happy_ = 0;
    bool was_fever_ = false;
    ScopedConnection on_finish_;
};

// The washing tool: once shown it chases the pet for four seconds and reports each frame it touches it.
class WashObject : public Component {
public:
    static constexpr float kSeconds = 4.0f;
    static Event<bool> OnWashing;  // the pet should flee to the right
    static Event<> OnWashingComplete;

    void OnEnable() override { StartTrace(); }
    void OnDisable() override { StopTrace(); }
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;
    void StartTrace();
    void StopTrace() { isEnable = false; }

    NodeHandle target;
    bool isEnable = false;
    double time_start = 0;
};

void RegisterPetComponents();

}  // namespace wobble
