/*
 * Checks that a node's clip starts from the first frame of a chosen label whenever the node is
 * shown, and rests on a first frame once it is hidden. The fixture builds the node hidden, so a
 * test can set the state before the first showing. Time moves only through World updates, which
 * makes the frame numbers exact.
 */
#include "scene/AnimatorAutoPlay.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/World.h"

namespace wobble {
namespace {

constexpr const char* kClip = R"({
  "fps": 10, "frames": 10,
  "labels": {"idle": {"frames": "1..5", "loop": true}, "jump": {"frames": "6..10"}}
})";

class AnimatorAutoPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Get().Reset();
        Log::SetQuiet(true);
        node = World::Get().SceneRoot().CreateChild("mc_key_ani");
        // Hidden before the components go on, so adding them does not count as a showing.
        node->SetActive(false);
        player = node->AddComponent<ClipPlayer>();
        std::vector<std::string> errors;
        player->SetClip(Clips::Parse(kClip, "test.json", &errors));
        auto_play = node->AddComponent<AnimatorAutoPlay>();
    }
    void TearDown() override {
        World::Get().Reset();
        Log::SetQuiet(false);
    }

    Node* node = nullptr;
    ClipPlayer* player = nullptr;
    AnimatorAutoPlay* auto_play = nullptr;
};

TEST_F(AnimatorAutoPlayTest, PlaysFromTheStartEachTimeItIsShown) {
    auto_play->state = "jump";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        node->SetActive(true);
        EXPECT_TRUE(player->IsPlaying());
        EXPECT_EQ(player->CurrentLabel(), "jump");
        EXPECT_EQ(player->CurrentFrame(), 6);
        World::Get().Update(0.25f);
        // At 10 frames a second, 0.25 s is 2.5 frames, so playback has gone from 6 to 8.
        EXPECT_EQ(player->CurrentFrame(), 8);
        node->SetActive(false);
        // Hidden, it rests on the state's first frame.
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_EQ(player->CurrentFrame(), 6);
    }
}

TEST_F(AnimatorAutoPlayTest, WithoutAStateNothingPlays) {
    node->SetActive(true);
    EXPECT_FALSE(player->IsPlaying());
    player->Play("jump");
    World::Get().Update(0.25f);
    // With no state to rest on, hiding returns to frame 1 of the whole clip, although "jump" was
    // playing.
    node->SetActive(false);
    EXPECT_EQ(player->CurrentFrame(), 1);
}

}  // namespace
}  // namespace wobble
