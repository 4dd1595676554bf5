#include "scene/AutoScroller.h"

#include <gtest/gtest.h>

#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/ScrollView.h"
#include "scene/SceneWidgets.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

// The room: a 640-wide window over a 2000-wide area with the pet in it.
const char* kRoomJson = R"({
  "name": "scrollview", "size": [640, 800],
  "components": [{"type": "ScrollRectHandler"},
                 {"type": "ScrollView", "horizontal": true, "vertical": false, "content": "area"},
                 {"type": "AutoScroller"}],
  "children": [{"name": "area", "size": [2000, 800], "children": [{"name": "pet", "size": [100, 100]}]}]
})";

class AutoScrollerTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        World::Get().Reset();
        Input::Get().Reset();
        RegisterEngineComponents();
        RegisterSceneWidgets();
        std::vector<std::string> errors;
        view = World::Get().SceneRoot().AddChild(
            Templates::Build(nlohmann::json::parse(kRoomJson), "room.json", &errors));
        ASSERT_TRUE(errors.empty()) << errors.front();
        scroller = view->GetComponent<AutoScroller>();
        area = view->Find("area");
        pet = view->Find("area/pet");
    }
    void TearDown() override {
        Input::Get().Reset();
        World::Get().Reset();
        GameFixture::TearDown();
    }
    // Real frames: timers on the loop, then the components.
    void Frames(int n, double real_dt_sec = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            loop.Step(real_dt_sec);
            World::Get().Update(loop.DeltaTime());
        }
    }
    float Offset() const { return pet->position.x + area->position.x; }

    Node* view = nullptr;
    AutoScroller* scroller = nullptr;
    Node* area = nullptr;
    Node* pet = nullptr;
};

TEST_F(AutoScrollerTest, FollowingBringsThePetBackInsideTheBand) {
    struct Case {
        float pet_x, settled;
    };
    const Case cases[] = {{300, 80}, {-300, -80}, {60, 60}, {-80, -80}};
    for (const auto& c : cases) {
        area->position.x = 0;
        pet->position.x = c.pet_x;
        Frames(1);
        // Smoothly: a frame covers a sixth of the way (10 per second), never a jump or an overshoot.
        const float first = Offset();
        if (c.pet_x != c.settled) {
            EXPECT_NEAR(c.pet_x - first, (c.pet_x - c.settled) * 10 / 60.0f, 0.01f) << c.pet_x;
        }
        Frames(90);
        EXPECT_NEAR(Offset(), c.settled, 0.05f) << c.pet_x;
        EXPECT_LE(std::fabs(Offset()), 80.0f + 1e-3f) << c.pet_x;
    }
}

TEST_F(AutoScrollerTest, AFingerOnTheViewStopsFollowingUntilASecondOfRealTimeAfterItLifts) {
    pet->position.x = 300;
    loop.SetTimeScale(0.5f);  // the pause is on real time
    Input::Get().PointerDown(0, {0, 0});
    EXPECT_FALSE(scroller->isAutoScroll);
    Frames(30);
    EXPECT_FLOAT_EQ(area->position.x, 0);

    Input::Get().PointerUp(0, {0, 0});
    Frames(57);  // 0.95 s
    EXPECT_FALSE(scroller->isAutoScroll);
    EXPECT_FLOAT_EQ(area->position.x, 0);
    Frames(4);
    EXPECT_TRUE(scroller->isAutoScroll);
    Frames(2);
    EXPECT_LT(area->position.x, 0);

    // A drag still scrolls the view (the handler passes it on) and holds the following off.
    const float before = area->position.x;
    Input::Get().PointerDown(0, {0, 0});
    Input::Get().PointerMove(0, {-40, 0});
    Input::Get().PointerMove(0, {-100, 0});
    EXPECT_FALSE(scroller->isAutoScroll);
    EXPECT_NEAR(area->position.x, before - 60, 1.0f);  // from where the drag was recognised
    Frames(120);
    EXPECT_FALSE(scroller->isAutoScroll);
    Input::Get().PointerUp(0, {-100, 0});
    Frames(64);
    EXPECT_TRUE(scroller->isAutoScroll);
}

TEST_F(AutoScrollerTest, SnapAndResume) {
    pet->position.x = 450;
    Input::Get().PointerDown(0, {0, 0});
    scroller->SnapToPet();
    EXPECT_TRUE(scroller->isAutoScroll);
    EXPECT_FLOAT_EQ(area->position.x, -450);
    EXPECT_FLOAT_EQ(Offset(), 0);
    Input::Get().PointerUp(0, {0, 0});

    scroller->SetEnabled(false);
    scroller->isAutoScroll = false;
    scroller->ResumeFollow();
    EXPECT_TRUE(scroller->Enabled());
    EXPECT_TRUE(scroller->isAutoScroll);

    // A disabled scroll view gives no pointer notices, so following carries on.
    view->GetComponent<ScrollView>()->SetEnabled(false);
    Input::Get().PointerDown(0, {0, 0});
    EXPECT_TRUE(scroller->isAutoScroll);
}

}  // namespace
}  // namespace wobble
