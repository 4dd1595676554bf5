/*
 * Runs the physics world through scene nodes and checks that bodies and nodes stay in agreement,
 * whichever of the two moved. Positions and sizes are in scene units, 100 to the metre, while
 * joint lengths and gravity are in metres. Most tests run real frames of the game loop, but the
 * step-count test calls Advance directly to choose its own frame times. The scene and the physics
 * world are singletons, so the fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/World.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

float Dist(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

class PhysicsTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        World::Get().Reset();
        PhysicsWorld::Get().Reset();
    }
    void TearDown() override {
        World::Get().Reset();
        PhysicsWorld::Get().Reset();
        GameFixture::TearDown();
    }
    // A box of size under parent (the scene by default), at pos.
    RigidBody* Box(const char* name, Vec2 pos, Vec2 size, BodyType type = BodyType::Dynamic,
                   Node* parent = nullptr) {
        Node* n = (parent ? parent : &World::Get().SceneRoot())->CreateChild(name);
        n->position = pos;
        n->size = size;
        auto* rb = n->AddComponent<RigidBody>();
        rb->type = type;
        // The node's size is set before the component is added, but the type only afterwards, so
        // without this call the body would not have the type asked for.
        rb->RebuildBody();  // the settings above were set after the body was made
        return rb;
    }
    // Frames of the real loop: physics runs from the loop's per-frame update.
    void Seconds(double sec) { StepFrames(static_cast<int>(std::lround(sec * 60))); }
};

TEST_F(PhysicsTest, BodyFallsAndItsNodeFollowsInsideAMovedParent) {
    Node* room = World::Get().SceneRoot().CreateChild("room");
    room->position = {100, 50};
    RigidBody* box = Box("box", {0, 0}, {50, 50}, BodyType::Dynamic, room);
    Seconds(1);
    // Semi-implicit Euler at 60 Hz: g·dt²·(60·61/2) = 4.987 m.
    EXPECT_NEAR(box->node()->position.y, -498.7f, 2.0f);
    EXPECT_NEAR(box->node()->position.x, 0, 0.01f);
    // The room is not turned yet, so the world height is just its 50 added to the local height.
    EXPECT_NEAR(box->WorldPosition().y, 50 - 498.7f, 2.0f);

    PhysicsWorld::Get().SetGravity({0, 0});
    box->SetVelocity({0, 0});
    // In degrees per second: one second at 90 turns the node by 90. Mixing in the room's 30 would
    // give 60 or 120 and fail.
    box->SetAngularVelocity(90);
    room->rotation = 30;  // the parent's turn is not the body's own
    Seconds(1);
    EXPECT_NEAR(box->node()->rotation, 90, 1.0f);
}

TEST_F(PhysicsTest, FixedStepsCarryTheRestAndALongFrameIsCapped) {
    struct Case {
        std::vector<double> frames;
        std::int64_t steps;
    };
    // A step is 1/60 s. Three frames of 1/120 make one step and leave half of one over. A frame of
    // 0.04 runs two steps and leaves about 0.0067, which the next 0.01 fills up to a third. A
    // frame of 0.5 would be 30 steps without the cap. Zero, negative and NaN times run nothing.
    const Case cases[] = {
        {{1.0 / 60, 1.0 / 60, 1.0 / 60}, 3},
        {{1.0 / 120, 1.0 / 120}, 1},
        {{1.0 / 120, 1.0 / 120, 1.0 / 120}, 1},
        {{0.04, 0.01}, 3},
        {{0.5}, PhysicsWorld::kMaxStepsPerFrame},
        // What a hitch could not run is dropped, not owed to the next frames.
        {{0.5, 1.0 / 60}, PhysicsWorld::kMaxStepsPerFrame + 1},
        {{0, -1, std::nan("")}, 0},
    };
    for (const auto& c : cases) {
        // Clears the step count and the time left over, so one case does not feed the next.
        PhysicsWorld::Get().Reset();
        for (double dt : c.frames) PhysicsWorld::Get().Advance(dt);
        EXPECT_EQ(PhysicsWorld::Get().StepCount(), c.steps)
            << c.frames.size() << " frames from " << c.frames[0];
    }
}

TEST_F(PhysicsTest, LandingOnTheFloorIsReportedOnceToEachSide) {
    RigidBody* floor = Box("floor", {0, -300}, {600, 40}, BodyType::Static);
    RigidBody* box = Box("box", {0, 0}, {100, 100});
    std::vector<RigidBody*> box_hits, floor_hits;
    box->onCollision.Add([&](RigidBody* other) { box_hits.push_back(other); });
    floor->onCollision.Add([&](RigidBody* other) { floor_hits.push_back(other); });
    // The gap of 230 units is crossed in about 0.7 s, so the box rests on the floor for most of
    // this time. A contact that lasts must not be reported again.
    Seconds(3);
    ASSERT_EQ(box_hits.size(), 1u);
    ASSERT_EQ(floor_hits.size(), 1u);
    EXPECT_EQ(box_hits[0], floor);
    EXPECT_EQ(floor_hits[0], box);
    // Resting on the floor's top (-280) with its half height of 50 above it.
    EXPECT_NEAR(box->node()->position.y, -230, 1.5f);
    EXPECT_NEAR(floor->node()->position.y, -300, 0.001f);
}

TEST_F(PhysicsTest, PointQueryPrefersDynamicBodiesAndSkipsHiddenOnes) {
    // The wall spans -200 to 200 on both axes and so lies behind both the crate and the ball. A
    // point on either is also on the wall, which is what puts the preference to the test.
    RigidBody* wall = Box("wall", {0, 0}, {400, 400}, BodyType::Static);
    RigidBody* crate = Box("crate", {100, 0}, {100, 100});
    Node* ball_node = World::Get().SceneRoot().CreateChild("ball");
    ball_node->position = {-100, 0};
    ball_node->size = {100, 100};
    auto* ball = ball_node->AddComponent<RigidBody>();
    ball->shape = BodyShape::Circle;
    ball->RebuildBody();
    // No frame is run in this test, so the overlapping bodies are not pushed apart, and the
    // queries have to be right without a step.
    PhysicsWorld::Get().SetGravity({0, 0});

    PhysicsWorld& w = PhysicsWorld::Get();
    EXPECT_EQ(w.BodyAt({100, 0}), crate);
    EXPECT_EQ(w.BodyAt({140, 40}), crate);
    EXPECT_EQ(w.BodyAt({0, 150}), wall);
    // The second argument limits the query to dynamic bodies, so the static wall no longer
    // answers.
    EXPECT_EQ(w.BodyAt({0, 150}, true), nullptr);
    EXPECT_EQ(w.BodyAt({500, 0}), nullptr);
    // The circle's radius is 50. This point is 45 from its centre and inside; the next one is 45
    // off on both axes, about 63.6 away, and outside.
    EXPECT_EQ(w.BodyAt({-100, 45}), ball);
    // The corner of the circle's square is outside the circle, so the wall behind it answers.
    EXPECT_EQ(w.BodyAt({-145, 45}), wall);

    crate->node()->SetActive(false);
    EXPECT_EQ(w.BodyAt({100, 0}), wall);
    crate->node()->SetActive(true);
    EXPECT_EQ(w.BodyAt({100, 0}), crate);
}

TEST_F(PhysicsTest, NodesMovedByCodeCarryTheirBodies) {
    PhysicsWorld::Get().SetGravity({0, 0});
    RigidBody* crate = Box("crate", {0, 0}, {100, 100});
    RigidBody* pusher = Box("pusher", {300, 300}, {100, 100}, BodyType::Kinematic);
    crate->node()->position = {-200, 100};
    pusher->node()->position = {250, -100};
    // At 45 degrees the half diagonal of about 70.7 stands upright, so the point 65 above the
    // centre checked below is inside. Unturned, the box would reach only 50.
    pusher->node()->rotation = 45;
    // One frame has to be enough to bring both bodies to where their nodes were put.
    Seconds(1.0 / 60);
    EXPECT_NEAR(Dist(crate->WorldPosition(), {-200, 100}), 0, 0.01f);
    EXPECT_NEAR(Dist(pusher->WorldPosition(), {250, -100}), 0, 0.01f);
    EXPECT_EQ(PhysicsWorld::Get().BodyAt({-200, 100}), crate);
    EXPECT_EQ(PhysicsWorld::Get().BodyAt({0, 0}), nullptr);
    // Rotated 45°, the pusher's corner direction now points straight up.
    EXPECT_EQ(PhysicsWorld::Get().BodyAt({250, -100 + 65}), pusher);
}

TEST_F(PhysicsTest, DragJointKinds) {
    struct Case {
        const char* name;
        DragJointSettings settings;
        Vec2 gravity;
        float min_units, max_units;  // where the anchor settles from the target
    };
    DragJointSettings rope;
    rope.kind = DragJointSettings::Kind::MaxDistance;
    rope.max_distance_m = 1;
    DragJointSettings spring;
    spring.kind = DragJointSettings::Kind::Spring;
    spring.distance_m = 1;
    spring.frequency_hz = 1;
    spring.damping_ratio = 0.7f;
    const Case cases[] = {
        // Hanging under gravity, the rope is taut at its full length and no further.
        {"rope", rope, {0, -9.81f}, 99, 101.5f},
        // Pulled 3 m away without gravity, the spring settles at its rest length.
        {"spring", spring, {0, 0}, 92, 108},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World::Get().Reset();
        PhysicsWorld::Get().Reset();
        PhysicsWorld::Get().SetGravity(c.gravity);
        RigidBody* crate = Box("crate", {0, 0}, {100, 100});
        // The crate sits unturned at the origin, so the grab point has the same coordinates in the
        // world and on the body.
        auto joint = PhysicsWorld::Get().CreateDragJoint(*crate, {20, 20}, c.settings);
        ASSERT_TRUE(joint && joint->Alive());
        EXPECT_EQ(joint->Body(), crate);
        EXPECT_NEAR(joint->AnchorLocal().x, 20, 0.01f);
        // The target is 280 units from the anchor, well beyond the 100 of either joint, so both
        // have to pull the crate in.
        joint->SetTarget({300, 20});
        // Leaves time for the swing or bounce to die down before the distance is measured.
        Seconds(6);
        const float d = Dist(joint->AnchorWorld(), {300, 20});
        EXPECT_GE(d, c.min_units);
        EXPECT_LE(d, c.max_units);
        joint->Remove();
        EXPECT_FALSE(joint->Alive());
        // Only the crate is counted, so a removed joint must leave no body of its own behind.
        EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 1);
    }
}

TEST_F(PhysicsTest, RemovalEndsBodiesAndTheirJoints) {
    RigidBody* crate = Box("crate", {0, 0}, {100, 100});
    Box("other", {300, 0}, {100, 100});
    auto joint = PhysicsWorld::Get().CreateDragJoint(*crate, {0, 0}, DragJointSettings{});
    ASSERT_EQ(PhysicsWorld::Get().BodyCount(), 2);

    crate->node()->Destroy();
    // The node is freed here, so crate must not be used from now on. The joint is owned by the
    // test and outlives its body, so it has to report that it has ended.
    World::Get().EndFrame();
    EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 1);
    EXPECT_FALSE(joint->Alive());
    EXPECT_EQ(joint->Body(), nullptr);
    joint->SetTarget({50, 50});  // harmless once ended
    Seconds(0.1);
    joint.reset();

    auto* other = World::Get().SceneRoot().Find("other")->GetComponent<RigidBody>();
    auto second = PhysicsWorld::Get().CreateDragJoint(*other, {300, 0}, DragJointSettings{});
    // Unlike above, the nodes stay alive: the component remains but loses its body, and the joint
    // ends with it.
    PhysicsWorld::Get().Reset();
    EXPECT_FALSE(other->HasBody());
    EXPECT_FALSE(second->Alive());
    EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 0);
    second.reset();
    // A component without a body has nothing to attach to, so no joint is made.
    EXPECT_EQ(PhysicsWorld::Get().CreateDragJoint(*other, {300, 0}, DragJointSettings{}), nullptr);
}

}  // namespace
}  // namespace wobble
