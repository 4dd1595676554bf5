/*
 * Checks that touching a pressable button gives one vibration and two sounds, and that a plain
 * picture or a button switched off adds no further vibration. The test sends pointer events
 * through the input and a world update, then reads what the fake motor and audio players recorded.
 * The records are never cleared between touches, so the expected counts are running totals.
 */
#include "services/ButtonFeedback.h"

#include <gtest/gtest.h>

#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "tests/support/FakeAudioDevice.h"

namespace wobble {
namespace {

class ButtonFeedbackTest : public test::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        World::Get().Reset();
        Input::Get().Reset();
        ButtonSfx::Install();
        ButtonHaptic::Create();
        button = World::Get().SceneRoot().CreateChild("btn");
        button->size = {200, 100};
        button->position = {0, 200};
        button->AddComponent<Image>();
        button->AddComponent<Button>();
        Node* label = button->CreateChild("label");  // touches on a child still count for its button
        label->size = {100, 40};
        label->AddComponent<Image>();
        Node* picture = World::Get().SceneRoot().CreateChild("picture");
        picture->size = {200, 100};
        picture->position = {0, -200};
        picture->AddComponent<Image>();
    }
    void TearDown() override {
        // These hooks belong to the Button class and not to one button, so they would outlive the
        // scene and run in later tests unless they are cleared here.
        Button::on_any_press = nullptr;
        Button::on_any_release = nullptr;
        World::Get().Reset();
        Input::Get().Reset();
        SoundFixture::TearDown();
    }
    // The pointer goes down before BeginFrame and comes up only after the world update, so the
    // scene gets one whole update with the touch held.
    void Touch(Vec2 at) {
        loop.Step(0.5);  // past the haptic spacing
        Input::Get().PointerDown(1, at);
        Input::Get().BeginFrame();
        World::Get().Update(1.0f / 60);
        Input::Get().PointerUp(1, at);
        Input::Get().EndFrame();
    }
    // Matches by part of the file name and returns the count of the first player that fits, or 0
    // when no player has loaded such a sound.
    int Starts(const std::string& id) {
        for (auto* p : audio.players)
            if (p->file.find(id) != std::string::npos) return p->starts;
        return 0;
    }
    Node* button = nullptr;
};

TEST_F(ButtonFeedbackTest, PressableButtonsVibrateAndClick) {
    Touch({0, 200});
    ASSERT_EQ(vibration.pulses.size(), 1u);
    EXPECT_EQ(vibration.pulses[0], (std::pair<int, int>{20, 40}));  // the light level
    EXPECT_EQ(Starts("sound_btn2"), 1);
    EXPECT_EQ(Starts("sound_btn1"), 1);

    Touch({0, -200});  // a plain picture
    EXPECT_EQ(vibration.pulses.size(), 1u);

    button->GetComponent<Button>()->interactable = false;
    Touch({0, 200});
    EXPECT_EQ(vibration.pulses.size(), 1u);
    EXPECT_EQ(Starts("sound_btn2"), 1);
}

}  // namespace
}  // namespace wobble
