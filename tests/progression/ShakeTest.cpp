/*
 * Checks that overlapping horizontal shakes on one node leave it where it started. The fixture
 * empties the world and the tweens around the test, and Frames moves the loop and then the world
 * by 1/60 s per frame.
 */
#include <gtest/gtest.h>

#include "platform/scene/World.h"
#include "platform/tween/Tween.h"
#include "progression/ViewUpgradeSlot.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class ShakeTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        World::Get().Reset();
        Tweens::Reset();
    }
    void TearDown() override {
        Tweens::Reset();
        World::Get().Reset();
        GameFixture::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            loop.Step(1.0 / 60);
            World::Get().Update(1.0f / 60);
        }
    }
};

TEST_F(ShakeTest, ANewShakeEndsTheRunningOneAndTheDisplayComesBack) {
    Node* gold = World::Get().SceneRoot().CreateChild("gold");
    gold->position = {120, 40};
    ViewUpgradeSlot::ShakeX(gold);
    Frames(3);
    EXPECT_NE(gold->position.x, 120);  // mid-shake
    ViewUpgradeSlot::ShakeX(gold);
    Frames(5);
    // This third shake also starts while x may be displaced; if it took that x as its rest
    // position, the node would settle away from 120.
    ViewUpgradeSlot::ShakeX(gold);
    Frames(60);
    EXPECT_FLOAT_EQ(gold->position.x, 120);
    EXPECT_FLOAT_EQ(gold->position.y, 40);
}

}  // namespace
}  // namespace wobble
