/*
 * Follows a scene change through the fade that covers it. The manager takes the new name at once,
 * a veil closes over the old screen, the world swaps scenes when the veil is full, and the veil
 * then opens again. Time moves in frames of a sixtieth of a second, each an update followed by the
 * end of the frame.
 */
#include "shell/GameSceneManager.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "shell/SceneFade.h"

namespace wobble {
namespace {

// Two screens, each one full-screen button that counts its clicks.
class SceneFadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        World::Get().Reset();
        Input::Get().Reset();
        for (int i = 0; i < 2; ++i) {
            // The builder may run more than once, so it makes a fresh screen each time and counts
            // clicks in the fixture, where they outlive the screen.
            World::Get().RegisterScene(kNames[i], [this, i] {
                auto root = std::make_unique<Node>("screen");
                root->size = {640, 1136};
                root->AddComponent<Image>();
                root->AddComponent<Button>()->onClick.Add([this, i] { ++clicks[i]; });
                return root;
            });
        }
        World::Get().LoadScene(kNames[0]);
        World::Get().EndFrame();
    }
    void TearDown() override {
        World::Get().Reset();
        Input::Get().Reset();
        Log::SetQuiet(false);
    }
    static void Frame() {
        World::Get().Update(1.0f / 60);
        World::Get().EndFrame();
    }
    static void Tap() {
        Input::Get().PointerDown(0, {0, 0});
        Input::Get().PointerUp(0, {0, 0});
    }
    static constexpr const char* kNames[2] = {"fade-a", "fade-b"};
    int clicks[2] = {0, 0};
};

TEST_F(SceneFadeTest, TheOldScreenFadesOutUntouchableThenTheNewOneFadesInAndAnswersAtOnce) {
    GameSceneManager::GetInstance().LoadScene("fade-b");
    EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "fade-b");  // the name changes at once
    SceneFade* fade = SceneFade::Existing();
    ASSERT_NE(fade, nullptr);
    int frames = 0;
    float last = 0;
    // Taps on every frame until the swap. Coverage may not drop on the way, and the old button
    // must end with no clicks.
    while (World::Get().SceneName() == "fade-a" && frames < 60) {
        Tap();  // the veil takes it
        Frame();
        ++frames;
        EXPECT_GE(fade->Coverage(), last);
        last = fade->Coverage();
    }
    EXPECT_EQ(clicks[0], 0);
    EXPECT_EQ(World::Get().SceneName(), "fade-b");
    // Sixty frames make a second, so the fade should take its duration times 60, with 1.5 frames
    // allowed for rounding at the ends.
    EXPECT_NEAR(frames, SceneFade::kOutDuration_sec * 60, 1.5);
    EXPECT_FLOAT_EQ(fade->Coverage(), 1.0f);

    // Still veiled, the new screen already takes a tap.
    Frame();
    // Makes sure the next tap really comes while more than half of the veil is left.
    EXPECT_GT(fade->Coverage(), 0.5f);
    Tap();
    EXPECT_EQ(clicks[1], 1);
    frames = 0;
    while (fade->Busy() && frames < 60) {
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, SceneFade::kInDuration_sec * 60, 1.5);
    EXPECT_FLOAT_EQ(fade->Coverage(), 0.0f);
    EXPECT_FLOAT_EQ(fade->node()->GetComponent<Image>()->color.a, 0.0f);
}

TEST_F(SceneFadeTest, ASecondChangeDuringTheFadeLoadsOnlyTheLastScene) {
    GameSceneManager::GetInstance().LoadScene("fade-b");
    Frame();
    // The later request replaces the one still waiting behind the veil, so both the world and the
    // manager end on this name.
    GameSceneManager::GetInstance().LoadScene("fade-a");  // changed its mind before the veil closed
    // Forty frames, two thirds of a second, have to see the whole fade finished.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(World::Get().SceneName(), "fade-a");
    EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "fade-a");
    EXPECT_FALSE(SceneFade::Existing()->Busy());
}

}  // namespace
}  // namespace wobble
