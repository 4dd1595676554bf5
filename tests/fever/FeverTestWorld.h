#pragma once
// The fever round's world for tests: the real templates, a settable clock read as the game clock, and
// the fever's process-wide state forgotten before and after.
#include <algorithm>
#include <string>

#include "economy/GameData.h"
#include "fever/FeverRain.h"
#include "fever/PopupFever.h"
#include "platform/Random.h"
#include "progression/ProgressionComponents.h"
#include "services/PopupGift.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/FakeShareSheet.h"
#include "tests/support/ScreenFixture.h"
#include "tutorial/TutorialMarks.h"

namespace wobble::test {

class FeverTestWorld : public ScreenFixture {
protected:
    static constexpr std::int64_t kMinute = 60000;

    void SetUp() override {
        share_sheet = &share;
        audio_device = &audio;
        audio.exists = [this](const std::string& path) {
            return music_present || path.find("sound_bgm_fever") == std::string::npos;
        };
        ScreenFixture::SetUp();
        ResetSoundState();
        RegisterProgressionComponents();
        RegisterFeverComponents();
        PopupFever::Register();
        PopupGift::Register();
        PopupFever::ResetStatics();
        PopupGift::pop = nullptr;
        Random::Seed(12);
    }
    void TearDown() override {
        // The tests' handlers go first: an open round hidden by the teardown must not reach them.
        PopupFever::ResetStatics();
        PopupFever::ask_rating = nullptr;
        ScreenFixture::TearDown();
        PopupFever::ResetStatics();
        ResetSoundState();
    }
    int Count(const std::string& event) const {
        return static_cast<int>(std::count(analytics.events.begin(), analytics.events.end(), event));
    }
    // Marks the tap lesson as learnt, so items fall freely.
    static void LessonDone() { TutorialMarks::Set(PopupFever::kMarkLesson); }
    // Steps until the start button may be pressed, presses it and steps until the rain runs.
    void StartRound(PopupFever& fever) {
        for (int i = 0; i < 60 && fever.CurrentLabel() == "start"; ++i) Frames(1);
        ASSERT_EQ(fever.CurrentLabel(), "wait");
        Tap(*fever.node(), "pop_fever/btn_wait");
        for (int i = 0; i < 60 && !fever.IsRaining(); ++i) Frames(1);
        ASSERT_TRUE(fever.IsRaining());
    }
    // Every item under the round's rain, shown or still hidden.
    static std::vector<FeverRain*> Items(PopupFever& fever) {
        std::vector<FeverRain*> items;
        if (Node* rain = fever.node()->Find("rain")) rain->GetComponentsInChildren(items, true);
        return items;
    }

    FakeShareSheet share{loop};
    FakeAudioDevice audio;
    bool music_present = true;  // whether the fever music's file is there
};

}  // namespace wobble::test
