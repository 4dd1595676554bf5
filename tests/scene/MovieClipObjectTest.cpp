/*
 * Plays a fifteen-frame clip with three labels through MovieClipObject and checks which clip frame
 * results. Each request names a frame counted from 1 within a label; MovieClipObject turns it into
 * a normalized time for the ClipPlayer on the same node, and the player moves the child "body".
 * Tests read both the player's frame and the body's x, so the label arithmetic and the drawn
 * result are checked together. Requests made while the node is inactive wait until it is active
 * again.
 */
#include "scene/MovieClipObject.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/World.h"
#include "platform/ui/Image.h"

namespace wobble {
namespace {

// Labels of different lengths, the long one first: each frame of a label must be found within that label.
// body x = frame number * 10.
constexpr const char* kClip = R"({
  "fps": 10, "frames": 15,
  "labels": {"default": {"frames": "1..10"}, "short": {"frames": "11..14"}, "one": {"frames": "15"}},
  "tracks": [{"target": "body", "property": "pos.x", "keys": [{"frame": 1, "value": 10}, {"frame": 15, "value": 150}]}]
})";

class MovieClipObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Get().Reset();
        // The quiet flag is global, so TearDown has to switch it back for tests that run later.
        Log::SetQuiet(true);
        Node* n = World::Get().SceneRoot().CreateChild("mc_can_pile");
        n->CreateChild("body")->AddComponent<Image>();
        player = n->AddComponent<ClipPlayer>();
        std::vector<std::string> errors;
        player->SetClip(Clips::Parse(kClip, "test.json", &errors));
        ASSERT_TRUE(errors.empty()) << errors.front();
        mc = n->AddComponent<MovieClipObject>();
    }
    void TearDown() override {
        World::Get().Reset();
        Log::SetQuiet(false);
    }
    float BodyX() const { return mc->node()->Find("body")->position.x; }

    ClipPlayer* player = nullptr;
    MovieClipObject* mc = nullptr;
};

TEST_F(MovieClipObjectTest, FramesAreTheMiddleOfTheirLabelsOwnFrames) {
    struct Case {
        const char* label;
        int frame;
        float time;
        int clip_frame;
        float body_x;  // the middle of the frame, except that a label's last frame is held from its start
    };
    // The frame is held to the label's range and the time is (frame - 0.5) / count. "short" 3 of 4
    // gives 2.5 / 4 = 0.625, which is clip frame 13. "short" 9 is held to 4 and gives 3.5 / 4 =
    // 0.875, clip frame 14; 0 and -3 are held to 1.
    const Case cases[] = {
        {"default", 1, 0.05f, 1, 15},  {"default", 10, 0.95f, 10, 100}, {"default", 15, 0.95f, 10, 100},
        {"default", 0, 0.05f, 1, 15},  {"default", -3, 0.05f, 1, 15},   {"short", 1, 0.125f, 11, 115},
        {"short", 3, 0.625f, 13, 135}, {"short", 9, 0.875f, 14, 140},   {"one", 1, 0.5f, 15, 150},
        {"one", 4, 0.5f, 15, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " frame " + std::to_string(c.frame));
        mc->GoToAndStop(c.frame, c.label);
        EXPECT_EQ(mc->CurrentLabel(), c.label);
        EXPECT_NEAR(player->NormalizedTime(), c.time, 1e-5f);
        EXPECT_EQ(player->CurrentFrame(), c.clip_frame);
        EXPECT_NEAR(BodyX(), c.body_x, 1e-3f);
        World::Get().Update(1.0f);  // stopped: time does not move it on
        EXPECT_EQ(player->CurrentFrame(), c.clip_frame);
    }
    // A label with no frames gives the middle of the range instead of dividing by zero.
    EXPECT_FLOAT_EQ(MovieClipObject::FrameTime(1, 0), 0.5f);
}

TEST_F(MovieClipObjectTest, PlayRunsOnFromTheFrame) {
    mc->GoToAndPlay(2, "short");
    EXPECT_EQ(player->CurrentFrame(), 12);
    // At 10 fps a tenth of a second is exactly one frame, so the second frame of "short", clip
    // frame 12, moves on to 13.
    World::Get().Update(0.1f);
    EXPECT_EQ(player->CurrentFrame(), 13);
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(MovieClipObjectTest, ARequestWhileHiddenIsShownWhenActive) {
    mc->node()->SetActive(false);
    mc->GoToAndPlay(1, "default");
    // Neither request touches the player while the node is inactive: the label stays "default" and
    // the frame 0 until activation. The later stop also replaces the earlier play, so the half
    // second below must not move the clip.
    mc->GoToAndStop(3, "short");  // the last request wins
    EXPECT_TRUE(mc->HasPendingRequest());
    EXPECT_EQ(mc->CurrentLabel(), "default");
    EXPECT_EQ(player->CurrentFrame(), 0);

    mc->node()->SetActive(true);
    EXPECT_FALSE(mc->HasPendingRequest());
    EXPECT_EQ(mc->CurrentLabel(), "short");
    EXPECT_EQ(player->CurrentFrame(), 13);
    EXPECT_NEAR(BodyX(), 135, 1e-3f);
    World::Get().Update(0.5f);
    EXPECT_EQ(player->CurrentFrame(), 13);

    // As the wallet's can pile it hides, and shows a "default" frame.
    mc->SetVisible(false);
    // Takes no label and must go back to "default". Had it stayed in "short", frame 4 would be
    // clip frame 14.
    mc->ShowFrameStopped(4);
    mc->SetVisible(true);
    EXPECT_EQ(player->CurrentFrame(), 4);
}

}  // namespace
}  // namespace wobble
