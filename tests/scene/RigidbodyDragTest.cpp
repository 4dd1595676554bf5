/*
 * Simulates a finger dragging a crate above a static floor and checks grabbing, pulling and
 * release. Input events go in first, and Frames then steps the loop and the world so the drag
 * component can act on them. The results are read from Held, from the line node and from the
 * crate's body. The same scene serves the plain drag and the spring version, which differ in the
 * component name placed in the JSON.
 */
#include "scene/RigidbodyDrag.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/EngineComponents.h"
#include "scene/SceneWidgets.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

float Dist(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A crate above a floor, and the drag on the whole picture.
std::string SceneJson(const char* drag) {
    // The component name is spliced into the root, whose size of 640 x 1136 makes the whole
    // picture the touch area. Only the floor is marked static; the crate must be dynamic to be
    // grabbed.
    return std::string(R"({"name": "ending", "size": [640, 1136], "components": [{"type": ")") + drag +
           R"("}], "children": [
      {"name": "crate", "size": [100, 100], "components": [{"type": "Image"}, {"type": "RigidBody"}]},
      {"name": "floor", "pos": [0, -500], "size": [640, 40], "components": [{"type": "RigidBody", "body": "static"}]}]})";
}

class RigidbodyDragTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        World::Get().Reset();
        PhysicsWorld::Get().Reset();
        Input::Get().Reset();
        RegisterEngineComponents();
        RegisterSceneWidgets();
    }
    // Input, the scene and the physics world are singletons that outlive a test, so each is
    // emptied here as well as in SetUp.
    void TearDown() override {
        Input::Get().Reset();
        World::Get().Reset();
        PhysicsWorld::Get().Reset();
        GameFixture::TearDown();
    }
    RigidbodyDrag* Build(const char* drag) {
        std::vector<std::string> errors;
        scene = World::Get().SceneRoot().AddChild(
            Templates::Build(nlohmann::json::parse(SceneJson(drag)), "ending.json", &errors));
        EXPECT_TRUE(errors.empty()) << errors.front();
        crate = scene->Find("crate")->GetComponent<RigidBody>();
        // The spring component derives from RigidbodyDrag, so this one lookup serves both scenes.
        return scene->GetComponent<RigidbodyDrag>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            loop.Step(1.0 / 60);
            World::Get().Update(loop.DeltaTime());
            World::Get().EndFrame();
        }
    }
    // Line may return null, which counts as not shown.
    bool LineShown(RigidbodyDrag* d) const { return d->Line() && d->Line()->ActiveInHierarchy(); }

    Node* scene = nullptr;
    RigidBody* crate = nullptr;
};

TEST_F(RigidbodyDragTest, GrabsTheBodyUnderThePointerHoldsItOnARopeAndLetsGo) {
    RigidbodyDrag* drag = Build("RigidbodyDrag");
    ASSERT_NE(drag, nullptr);
    EXPECT_FALSE(LineShown(drag));

    // The crate is 100 units wide around the origin, so this point lies inside it but off its
    // centre. That lets the test tell the grabbed point from the centre.
    Input::Get().PointerDown(0, {20, 20});
    Frames(1);
    ASSERT_EQ(drag->Held(), crate);
    EXPECT_TRUE(LineShown(drag));

    const Vec2 finger{150, 300};
    Input::Get().PointerMove(0, finger);
    // Three seconds, so that the crate is lifted and its swing has time to calm down.
    Frames(180);
    ASSERT_EQ(drag->Held(), crate);
    // Hanging from the finger at most the rope's 1 m (100 units) below it: lifted well off the floor.
    const Vec2 anchor = crate->BodyToWorld({20, 20});
    EXPECT_LE(Dist(anchor, finger), 101.5f);
    // Follows from the rope: the grabbed point is no lower than about 300 - 101.5 = 198.5, and the
    // crate's centre is at most 28.3 from that point, so it hangs above 170.
    EXPECT_GT(crate->WorldPosition().y, 150);
    // The line runs from the grabbed point to the finger, 0.02 m wide.
    Node* line = drag->Line();
    EXPECT_NEAR(line->size.x, Dist(anchor, finger), 3.0f);
    EXPECT_FLOAT_EQ(line->size.y, 2.0f);
    // The line node is placed at the midpoint between its ends, and its width gives the length.
    // The tolerance of 3 units leaves room for the crate's movement within a frame.
    EXPECT_NEAR(Dist(line->position, (anchor + finger) * 0.5f), 0, 3.0f);

    Input::Get().PointerUp(0, finger);
    Frames(1);
    EXPECT_EQ(drag->Held(), nullptr);
    EXPECT_FALSE(LineShown(drag));
    const float released_y = crate->WorldPosition().y;
    Frames(30);
    EXPECT_LT(crate->WorldPosition().y, released_y - 50);  // falls freely again
}

TEST_F(RigidbodyDragTest, PressesBesideADynamicBodyGrabNothing) {
    RigidbodyDrag* drag = Build("RigidbodyDrag");
    for (Vec2 p : {Vec2{250, 400}, Vec2{0, -500}}) {  // empty space, the static floor
        Input::Get().PointerDown(0, p);
        Frames(1);
        EXPECT_EQ(drag->Held(), nullptr) << p.x << "," << p.y;
        EXPECT_FALSE(LineShown(drag));
        Input::Get().PointerUp(0, p);
        Frames(1);
    }
}

TEST_F(RigidbodyDragTest, TheSpringPullsTheBodyAfterTheFinger) {
    RigidbodyDrag* drag = Build("RigidbodyDragSpring");
    ASSERT_NE(dynamic_cast<RigidbodyDragSpring*>(drag), nullptr);
    // Without gravity the spring is the only pull, so the crate does not sag below the finger and
    // the distance at rest is the rest length.
    PhysicsWorld::Get().SetGravity({0, 0});
    Input::Get().PointerDown(0, {0, 0});
    Frames(1);
    ASSERT_EQ(drag->Held(), crate);
    const Vec2 finger{400, 0};
    Input::Get().PointerMove(0, finger);
    Frames(300);
    // Settled at the spring's rest length of 1 m from the finger.
    EXPECT_NEAR(Dist(crate->WorldPosition(), finger), 100, 8);
    // With the finger at 400 and a rest length of 100 units, a crate pulled along from 0 settles
    // near x = 300.
    EXPECT_GT(crate->WorldPosition().x, 250);
}

TEST_F(RigidbodyDragTest, ABodyThatGoesWhileHeldIsLetGo) {
    RigidbodyDrag* drag = Build("RigidbodyDrag");
    Input::Get().PointerDown(0, {0, 0});
    Frames(1);
    ASSERT_EQ(drag->Held(), crate);
    // Destroys the node while the drag still holds its body. The drag must forget the pointer to
    // it and hide the line, although no pointer release arrives.
    crate->node()->Destroy();
    Frames(2);
    EXPECT_EQ(drag->Held(), nullptr);
    EXPECT_FALSE(LineShown(drag));
    // Just the floor remains, so the drag may not leave a helper body of its own behind.
    EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 1);
}

}  // namespace
}  // namespace wobble
