/*
 * Drives a Pet through its states by stepping time and checks its position, facing and callbacks.
 * SetUp builds area/pet/petCustom with a clip that has the state labels but no tracks, so only the
 * labels' timing matters. A state entered by the pet or by a test plays its label, and the end of
 * a once-label leads to the next state and reports through OnMotionFinish or onGameUp. The last
 * test adds a WashObject beside the pet and follows its chase through its static events.
 */
#include "scene/Pet.h"

#include <gtest/gtest.h>

#include "platform/Random.h"
#include "platform/anim/Clip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/World.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

// Every state label the pet plays; once-labels last 10 frames at 30 fps (a third of a second).
constexpr const char* kPetClip = R"({"fps": 30, "frames": 100, "labels": {
  "stay": {"frames": "1..10", "loop": true}, "walk": {"frames": "11..20", "loop": true},
  "happy": {"frames": "21..30"}, "food": {"frames": "31..40"}, "washing": {"frames": "41..50", "loop": true},
  "jump": {"frames": "51..60"}, "hit_right": {"frames": "61..70"}, "hit_left": {"frames": "71..80"},
  "hit_jump": {"frames": "81..90"}}, "tracks": []})";

class PetTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        World::Get().Reset();
        // Walk targets are chosen at random, so a fixed seed makes each run repeat the same walk.
        Random::Seed(7);
        Node* area = World::Get().SceneRoot().CreateChild("area");
        Node* n = area->CreateChild("pet");
        Node* body = n->CreateChild("petCustom");
        std::vector<std::string> errors;
        body->AddComponent<ClipPlayer>()->SetClip(Clips::Parse(kPetClip, "pet", &errors));
        pet = n->AddComponent<Pet>();
        pet->onGameUp = [this] { ++game_ups; };
        pet->OnMotionFinish.Add([this](PetState s) { finished.push_back(s); });
        Frames(1);  // the pet enters HAPPY one frame after it shows
    }
    void TearDown() override {
        // The hook is static and may hold a lambda that refers to a test's local variable, so it
        // must not outlive the test.
        Pet::fever_running = nullptr;
        World::Get().Reset();
        GameFixture::TearDown();
    }
    // Steps the loop first and then the world by the same dt, so code that reads either clock sees
    // the same time pass.
    void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            loop.Step(dt);
            World::Get().Update(static_cast<float>(dt));
        }
    }
    float X() { return pet->node()->position.x; }
    Pet* pet = nullptr;
    int game_ups = 0;
    bool arrived = false;
    std::vector<PetState> finished;
};

TEST_F(PetTest, HappyThenWaitThenWalkAndBack) {
    EXPECT_EQ(pet->State(), PetState::HAPPY);
    // 25 frames are 0.417 s, just past the third of a second that "happy" lasts. The 60 that
    // follow carry the wait beyond its one second.
    Frames(25);  // "happy" ends after a third of a second: the wait begins
    EXPECT_EQ(pet->State(), PetState::STAY);
    Frames(60);  // one second later it walks somewhere in the room
    EXPECT_EQ(pet->State(), PetState::WALK);
    EXPECT_LE(std::fabs(pet->target), pet->district);
    // The pet starts at x = 0, so the sign of the target is also the walking direction, and the
    // sprite is mirrored for the left.
    EXPECT_EQ(pet->node()->scale.x, pet->target < 0 ? -1.0f : 1.0f);
}

TEST_F(PetTest, WalksAtItsSpeedAndNeverPastTheTarget) {
    pet->SetState(PetState::WALK);
    pet->SetTarget(300);
    Frames(30, 1.0 / 30);  // one second at 30 frames a second
    // The speed of 1.7 is per sixtieth of a second whatever the frame rate: 102 units after a
    // second, although only 30 frames ran. 300 units take about 2.94 s, so the 60 further frames
    // are just enough.
    EXPECT_NEAR(X(), 1.7 * 60, 1e-3);
    Frames(60, 1.0 / 30);  // arrives within the next two seconds and waits there
    EXPECT_FLOAT_EQ(X(), 300);
    EXPECT_EQ(pet->State(), PetState::STAY);
    pet->WalkTo(-100, [this] { arrived = true; });
    Frames(3, 5.0);  // long frames stop exactly on the target
    EXPECT_TRUE(arrived);
    EXPECT_FLOAT_EQ(X(), -100);
    EXPECT_EQ(pet->State(), PetState::STAY);
    EXPECT_FALSE(pet->lockWalk);
}

TEST_F(PetTest, FleeTargetsFromTheWashingTool) {
    struct Case {
        float x;
        bool right;
        float target;
        bool right_after;
    } cases[] = {
        {300, true, 55, false}, {100, true, 345, true}, {200, true, 350, true}, {-300, false, -55, true}};
    for (const auto& c : cases) {
        // Going through STAY makes each row enter WASHING anew. Position and direction must be set
        // before that, because the target is worked out on entry.
        pet->SetState(PetState::STAY);
        pet->node()->position.x = c.x;
        pet->SetPetDirection(c.right);
        pet->SetState(PetState::WASHING);
        EXPECT_FLOAT_EQ(pet->target, c.target) << c.x;
        EXPECT_EQ(pet->isPetDirectionRight, c.right_after) << c.x;
    }
}

TEST_F(PetTest, EveryTapRestartsTheHitAndEachFinishedHitCountsOnce) {
    pet->SetState(PetState::HIT);
    Frames(5);
    // Interrupts the first hit after 5 of its frames. The 30 frames that follow are half a second,
    // enough for one full hit, so a count of 2 would mean the interrupted one was paid too.
    pet->SetState(PetState::HIT);
    EXPECT_EQ(pet->State(), PetState::HIT);
    Frames(30);
    EXPECT_EQ(game_ups, 1);
    EXPECT_EQ(pet->State(), PetState::WALK);
    // Hidden and shown again, the pet still handles a finish once.
    pet->node()->SetActive(false);
    pet->node()->SetActive(true);
    // A pet that is shown again enters HAPPY one frame later, so FOOD is set only after that
    // frame. If showing it had added a second listener, FOOD would appear twice in the list.
    Frames(1);
    pet->SetState(PetState::FOOD);
    finished.clear();
    Frames(30);
    EXPECT_EQ(finished, std::vector<PetState>{PetState::FOOD});
    EXPECT_EQ(pet->State(), PetState::HAPPY);
}

TEST_F(PetTest, StandsStillDuringFeverAndWandersAgainAfter) {
    bool fever = true;
    Pet::fever_running = [&] { return fever; };
    // The walk is asked for during the fever, so the pet must drop it without moving at all.
    pet->SetState(PetState::WALK);
    pet->SetTarget(300);
    Frames(60);
    EXPECT_EQ(pet->State(), PetState::STAY);
    EXPECT_FLOAT_EQ(X(), 0);
    fever = false;
    Frames(90);
    EXPECT_EQ(pet->State(), PetState::WALK);
}

TEST_F(PetTest, WashingToolChasesThePetForFourSeconds) {
    Node* wash = pet->node()->Parent()->CreateChild("wash");
    // Kept inactive until the pet is placed and the listeners are connected, because activation
    // starts the chase.
    wash->SetActive(false);
    auto* tool = wash->AddComponent<WashObject>();
    int touches = 0, completes = 0;
    bool last_right = false;
    // The connections are declared after the counters their lambdas refer to, so they are
    // destroyed first and the static events are not left calling into dead locals.
    ScopedConnection a = WashObject::OnWashing.Add([&](bool right) {
        ++touches;
        last_right = right;
    });
    ScopedConnection b = WashObject::OnWashingComplete.Add([&] { ++completes; });
    pet->node()->position = {100, 0};
    wash->SetActive(true);
    EXPECT_EQ(wash->position.y, 600);
    Frames(60);
    EXPECT_GT(touches, 0);
    EXPECT_TRUE(tool->isEnable);
    Frames(2, 10.0);  // a long frame neither overshoots nor misses the end
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(wash->ActiveSelf());
    (void)last_right;
}

}  // namespace
}  // namespace wobble
