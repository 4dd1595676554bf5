/*
 * Ties timers to a scene node through its handle and checks that they run when due on a live owner
 * and stop once it is destroyed. The fixture installs its own FrameLoop as a service before a
 * timer is made, so time moves only when a test calls Step. An owner dies in two stages, Destroy
 * and then the end of the frame, and the tests cover both.
 */
#include "platform/tween/NodeTimers.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/World.h"

namespace wobble {
namespace {

class NodeTimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        World::Get().Reset();
        ServiceSet set;
        set.loop = &loop;
        Services::Install(set);
        node = World::Get().SceneRoot().CreateChild("owner");
    }
    void TearDown() override {
        // The loop is a member of the fixture, so its pointer must be out of the services before
        // the fixture goes.
        Services::Install(ServiceSet{});
        World::Get().Reset();
        Log::SetQuiet(false);
    }
    // Destroys the owner and frees it, as the end of the frame does.
    void KillOwner() {
        node->Destroy();
        World::Get().EndFrame();
    }

    FrameLoop loop;
    Node* node = nullptr;
};

TEST_F(NodeTimersTest, AfterRunsOnceWhenDueOnALiveOwner) {
    int runs = 0;
    NodeTimers::After(node->Handle(), 0.5, [&] { ++runs; });
    loop.Step(0.25);
    EXPECT_EQ(runs, 0);
    loop.Step(0.25);
    EXPECT_EQ(runs, 1);
    loop.Step(5.0);
    EXPECT_EQ(runs, 1);

    // Real time keeps going under a time scale of zero.
    loop.SetTimeScale(0);
    NodeTimers::After(
        node->Handle(), 0.5, [&] { ++runs; }, TimeKind::Unscaled);
    NodeTimers::After(
        node->Handle(), 0.5, [&] { ++runs; }, TimeKind::Scaled);
    loop.Step(1.0);
    EXPECT_EQ(runs, 2);
}

TEST_F(NodeTimersTest, ATimerWhoseNodeWasDestroyedDoesNotRunOnIt) {
    Node* raw = node;
    bool ran = false;
    NodeTimers::After(node->Handle(), 0.5, [raw, &ran] {
        raw->position.x = 1;  // would be a use after free under ASan
        ran = true;
    });
    loop.Step(0.25);
    KillOwner();
    loop.Step(1.0);
    EXPECT_FALSE(ran);
}

TEST_F(NodeTimersTest, EveryRunsEachIntervalAndStopsItselfOnceTheOwnerDies) {
    int runs = 0;
    const TimerId id = NodeTimers::Every(node->Handle(), 0.1, [&] { ++runs; });
    // The two steps add up to 0.35, which covers the runs due at 0.1, 0.2 and 0.3 and stays clear
    // of rounding at a boundary.
    loop.Step(0.05);
    EXPECT_EQ(runs, 0);
    loop.Step(0.3);  // a long frame runs every interval it covered
    EXPECT_EQ(runs, 3);
    KillOwner();
    // Time reaches 0.45, past the run due at 0.4, so the timer has met its dead owner before its
    // id is checked.
    loop.Step(0.1);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(loop.IsPending(id));
}

TEST_F(NodeTimersTest, ARepeatingTimerReChecksItsOwnerBeforeEveryRunOfALongFrame) {
    int runs = 0;
    NodeTimers::Every(node->Handle(), 0.1, [&] {
        if (++runs == 2) node->Destroy();
    });
    loop.Step(1.0);  // ten intervals due, but the owner went away during the second
    EXPECT_EQ(runs, 2);
}

TEST_F(NodeTimersTest, CancelStopsAndAnEmptyOwnerSchedulesNothing) {
    int runs = 0;
    const TimerId every = NodeTimers::Every(node->Handle(), 0.1, [&] { ++runs; });
    const TimerId after = NodeTimers::After(node->Handle(), 0.1, [&] { ++runs; });
    NodeTimers::Cancel(every);
    NodeTimers::Cancel(after);
    // An id of 0 means nothing was scheduled, and Cancel has to accept it.
    EXPECT_EQ(NodeTimers::After(NodeHandle{}, 0.1, [&] { ++runs; }), 0u);
    EXPECT_EQ(NodeTimers::Every(NodeHandle{}, 0.1, [&] { ++runs; }), 0u);
    NodeTimers::Cancel(0);
    loop.Step(1.0);
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace wobble
