/*
 * Checks a bar that shows its value as the height of its node: with a range of 100 and a full
 * height of 200, each unit is worth 2. Value() gives the clamped target at once, while value_tmp
 * holds what is shown. An immediate write makes the two agree; after an animated one, StepFrames
 * has to run before the shown value arrives.
 */
#include "scene/UIBar.h"

#include <gtest/gtest.h>

#include "platform/scene/World.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class UIBarTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        World::Get().Reset();
        Node* n = World::Get().SceneRoot().CreateChild("bar_hunger");
        n->size = {40, 200};  // the full height comes from the layout
        n->pivot = {0.5f, 0};
        bar = n->AddComponent<UIBar>();
        bar->Init(100);
    }
    void TearDown() override {
        World::Get().Reset();
        Tweens::Reset();
        GameFixture::TearDown();
    }
    float Height() const { return bar->node()->size.y; }

    UIBar* bar = nullptr;
};

TEST_F(UIBarTest, ImmediateValuesAreClampedToTheRange) {
    struct Case {
        float set, shown, height;
    };
    // For example, 12.5 of 100 gives a height of 25, while 150 is cut to 100 and so fills the full
    // 200.
    const Case cases[] = {{50, 50, 100}, {-5, 0, 0}, {150, 100, 200}, {100, 100, 200}, {12.5f, 12.5f, 25}};
    for (const auto& c : cases) {
        bar->SetValue(c.set);
        EXPECT_FLOAT_EQ(bar->Value(), c.shown) << c.set;
        EXPECT_FLOAT_EQ(bar->value_tmp, c.shown) << c.set;
        EXPECT_FLOAT_EQ(Height(), c.height) << c.set;
    }
}

TEST_F(UIBarTest, WritesGlideOverASecondFromWhatIsShown) {
    bar->SetValue(20);
    bar->SetValueAnimated(150);
    EXPECT_FLOAT_EQ(bar->Value(), 100);  // clamped target
    EXPECT_FLOAT_EQ(bar->value_tmp, 20);

    StepFrames(30);  // half way: out-cubic is at 0.875
    // That is 20 + 80 * 0.875 = 90. Near this point the bar moves about 1 per frame, so the
    // tolerance allows a frame or two of offset.
    EXPECT_NEAR(bar->value_tmp, 20 + 80 * Evaluate(Ease::OutCubic, 0.5f), 2.5f);
    const float midway = bar->value_tmp;

    // A new write starts from the value shown now, with no jump.
    bar->SetValueAnimated(0);
    StepFrames(1);
    // From about 90, the first frame of an out-cubic glide to 0 drops about 4.4, well inside the
    // 10 percent allowed.
    EXPECT_NEAR(bar->value_tmp, midway, midway * 0.1f);
    EXPECT_LT(bar->value_tmp, midway);
    StepFrames(62);
    EXPECT_FLOAT_EQ(bar->value_tmp, 0);
    EXPECT_FLOAT_EQ(Height(), 0);

    bar->SetValueAnimated(150);
    StepFrames(62);
    EXPECT_FLOAT_EQ(bar->value_tmp, 100);
    EXPECT_FLOAT_EQ(Height(), 200);

    // An immediate set stops a running glide.
    bar->SetValueAnimated(0);
    StepFrames(10);
    bar->SetValue(70);
    // Long enough for the stopped glide to have reached 0 had it kept running.
    StepFrames(60);
    EXPECT_FLOAT_EQ(bar->value_tmp, 70);
}

}  // namespace
}  // namespace wobble
