#include "progression/PointingHand.h"

#include <gtest/gtest.h>

#include "platform/scene/World.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

using PointingHandTest = test::ScreenFixture;

// A hand hidden in the middle of its tap comes back at its own size, however often it is shown.
TEST_F(PointingHandTest, TapsWhileShownAndKeepsItsRestScaleAcrossHiding) {
    Node* hand = World::Get().SceneRoot().CreateChild("mc_tutori_ball");
    hand->scale = {-0.5f, 0.5f};
    hand->AddComponent<PointingHand>();
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        hand->SetActive(true);
        Frames(4);
        EXPECT_GT(hand->scale.y, 0.5f * PointingHand::kPressScale);
        EXPECT_LT(hand->scale.y, 0.5f);
        EXPECT_LT(hand->scale.x, 0.0f);  // still mirrored
        hand->SetActive(false);
        EXPECT_FLOAT_EQ(hand->scale.x, -0.5f);
        EXPECT_FLOAT_EQ(hand->scale.y, 0.5f);
    }
}

}  // namespace
}  // namespace wobble
