#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/EngineComponents.h"

namespace wobble {
namespace {

constexpr float kDt = 1.0f / 60;

// A 400 x 600 list centred on the canvas; its 1500-tall content hangs from the viewport's top edge, so
// the content's y may run from 300 (top showing) to 1200 (bottom showing). "item" sits in view near the
// top (world y 200); "far" is further down the content, below the viewport (world y -700).
const char* kListJson = R"({
  "name": "list", "size": [400, 600],
  "components": [{"type": "ScrollView", "vertical": true, "horizontal": false, "content": "content"}],
  "children": [{"name": "content", "pos": [0, 300], "size": [400, 1500], "pivot": [0.5, 1], "children": [
    {"name": "item", "pos": [0, -100], "size": [300, 100],
     "components": [{"type": "Image", "color": "#FFC53D"}, {"type": "Button"}]},
    {"name": "far", "pos": [0, -1000], "size": [300, 100],
     "components": [{"type": "Image", "color": "#FFC53D"}, {"type": "Button"}]}]}]
})";

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Get().Reset();
        Input::Get().Reset();
        RegisterEngineComponents();
        RegisterScrollViewComponents();
        std::vector<std::string> errors;
        list = World::Get().SceneRoot().AddChild(
            Templates::Build(nlohmann::json::parse(kListJson), "list.json", &errors));
        EXPECT_TRUE(errors.empty()) << errors.front();
        scroll = list->GetComponent<ScrollView>();
        content = list->Find("content");
        for (const char* name : {"item", "far"}) {
            list->Find(std::string("content/") + name)->GetComponent<Button>()->onClick.Add([this, name] {
                clicks.push_back(name);
            });
        }
        scroll->onValueChanged.Add([this](Vec2 n) { last_value = n; });
    }
    void TearDown() override {
        Input::Get().Reset();
        World::Get().Reset();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) World::Get().Update(kDt);
    }
    // Presses at `from` and moves by `step` once a frame for `frames` frames, without letting go.
    void DragFrames(Vec2 from, Vec2 step, int frames) {
        Input::Get().PointerDown(0, from);
        Vec2 p = from;
        for (int i = 0; i < frames; ++i) {
            p = p + step;
            Input::Get().PointerMove(0, p);
            Step();
        }
        finger = p;
    }
    void Tap(Vec2 p) {
        Input::Get().PointerDown(0, p);
        Input::Get().PointerUp(0, p);
    }

    Node* list = nullptr;
    Node* content = nullptr;
    ScrollView* scroll = nullptr;
    std::vector<std::string> clicks;
    Vec2 last_value{-1, -1};
    Vec2 finger;
};

TEST_F(ScrollViewTest, DragFollowsTheFingerResistsPastTheEndAndSpringsBack) {
    // The drag is recognised at the first move past the threshold; from there the content follows 1:1,
    // only along the enabled axis.
    Input::Get().PointerDown(0, {0, 0});
    Input::Get().PointerMove(0, {5, 20});
    Input::Get().PointerMove(0, {40, 120});
    EXPECT_TRUE(scroll->IsDragging());
    EXPECT_FLOAT_EQ(content->position.y, 400);
    EXPECT_FLOAT_EQ(content->position.x, 0);
    EXPECT_NEAR(last_value.y, 1 - 100.0f / 900, 1e-4f);

    // Pulled 200 past the top, the content gives way by much less than the finger moved.
    Input::Get().PointerMove(0, {40, -180});
    EXPECT_LT(content->position.y, 300);
    EXPECT_GT(content->position.y, 150);
    Input::Get().PointerUp(0, {40, -180});
    Step(60);
    EXPECT_FLOAT_EQ(content->position.y, 300);
    EXPECT_EQ(scroll->NormalizedPosition(), (Vec2{0, 1}));
    EXPECT_EQ(last_value, (Vec2{0, 1}));
    EXPECT_EQ(scroll->Velocity(), (Vec2{0, 0}));
}

TEST_F(ScrollViewTest, ReleaseGlidesWithInertiaAndComesToRestInBounds) {
    struct Case {
        const char* name;
        float step_per_frame;
        bool inertia;
        bool glides;
        float rest_y;  // < 0: anywhere strictly between the ends
    };
    const Case cases[] = {
        {"gentle flick glides on and stops inside", 25, true, true, -1},
        {"hard flick runs past the end and springs back to it", 70, true, true, 1200},
        {"without inertia it stops where released", 25, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        scroll->inertia = c.inertia;
        DragFrames({0, -290}, {0, c.step_per_frame}, 7);
        Input::Get().PointerUp(0, finger);
        const float released = content->position.y;
        Step();
        if (c.glides) {
            EXPECT_GT(content->position.y, released);
        } else {
            EXPECT_FLOAT_EQ(content->position.y, released);
        }
        Step(600);  // ten seconds: every glide and spring is over
        const float rest = content->position.y;
        EXPECT_EQ(scroll->Velocity(), (Vec2{0, 0}));
        if (c.rest_y >= 0) {
            EXPECT_FLOAT_EQ(rest, c.rest_y);
        } else {
            EXPECT_GT(rest, 300);
            EXPECT_LT(rest, 1200);
        }
        Step(30);
        EXPECT_FLOAT_EQ(content->position.y, rest);
        TearDown();
    }
}

TEST_F(ScrollViewTest, FingerOnAGlidingListStopsIt) {
    DragFrames({0, -290}, {0, 10}, 7);
    Input::Get().PointerUp(0, finger);
    Step(3);
    ASSERT_NE(scroll->Velocity(), (Vec2{0, 0}));
    // Pressed on the item, not on the list: the list still stops.
    Node* item = list->Find("content/item");
    const Vec2 on_item = item->LocalToWorld({0, 0});
    ASSERT_EQ(Input::Get().HitTest(on_item), item);
    Input::Get().PointerDown(0, on_item);
    Step();
    const float held = content->position.y;
    Step(10);
    EXPECT_FLOAT_EQ(content->position.y, held);
    Input::Get().PointerUp(0, on_item);
}

TEST_F(ScrollViewTest, ButtonInsideIsClickedOnATapButNotOnADrag) {
    Tap({0, 200});
    EXPECT_EQ(clicks, std::vector<std::string>{"item"});
    EXPECT_FLOAT_EQ(content->position.y, 300);

    Input::Get().PointerDown(0, {0, 200});
    Input::Get().PointerMove(0, {0, 215});
    Input::Get().PointerMove(0, {0, 260});
    Input::Get().PointerUp(0, {0, 260});
    EXPECT_EQ(clicks, std::vector<std::string>{"item"});
    EXPECT_FLOAT_EQ(content->position.y, 345);
}

TEST_F(ScrollViewTest, HitsOutsideTheViewportDoNotReachChildren) {
    Node* far = list->Find("content/far");
    Tap({0, -700});
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(Input::Get().HitTest({0, -700}), nullptr);
    // The clipping is what hides it: without it the same point hits the button.
    scroll->clip = false;
    EXPECT_EQ(Input::Get().HitTest({0, -700}), far);
    scroll->clip = true;
    // Scrolled into view, it takes taps again.
    scroll->SetNormalizedPosition({0, 0});
    EXPECT_FLOAT_EQ(content->position.y, 1200);
    Tap({0, 200});
    EXPECT_EQ(clicks, std::vector<std::string>{"far"});
}

TEST_F(ScrollViewTest, NormalizedPositionRunsFromTopOneToBottomZero) {
    scroll->SetNormalizedPosition({0, 0.5f});
    EXPECT_FLOAT_EQ(content->position.y, 750);
    EXPECT_EQ(last_value, (Vec2{0, 0.5f}));
    scroll->SetNormalizedPosition({0, 7});  // clamped
    EXPECT_FLOAT_EQ(content->position.y, 300);
    // Content shorter than the viewport rests against the top and reads as the start.
    content->size.y = 200;
    content->position.y = 100;
    Step(60);
    EXPECT_FLOAT_EQ(content->position.y, 300);
    EXPECT_EQ(scroll->NormalizedPosition(), (Vec2{0, 1}));
}

TEST_F(ScrollViewTest, MissingContentIsLoggedAndHarmless) {
    Log::SetQuiet(true);
    scroll->content_path = "nothing";
    Input::Get().PointerDown(0, {0, 0});
    Input::Get().PointerMove(0, {0, 100});
    Input::Get().PointerUp(0, {0, 100});
    Step(5);
    EXPECT_EQ(scroll->NormalizedPosition(), (Vec2{0, 1}));
    Log::SetQuiet(false);
}

}  // namespace
}  // namespace wobble
