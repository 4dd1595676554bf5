#include "fever/PopupFever.h"

#include <gtest/gtest.h>

#include "economy/GoldManager.h"
#include "platform/DeviceClock.h"
#include "platform/scene/Input.h"
#include "services/SoundManager.h"
#include "tests/fever/FeverTestWorld.h"

namespace wobble {
namespace {

class PopupFeverTest : public test::FeverTestWorld {};

TEST_F(PopupFeverTest, CooldownGrowsWithTheFeversOfTheDay) {
    const struct {
        int count;
        int minutes;
    } cases[] = {{0, 3}, {1, 3}, {2, 5}, {3, 10}, {4, 15}, {5, 60}, {6, 240}, {9, 240}};
    clock.AdvanceMs(12 * 60 * kMinute);  // midday, so the last fever was on the same date
    const double now = static_cast<double>(clock.UtcNowMs());
    for (const auto& c : cases) {
        GameData::SetFeverDate(CivilFromUtcMs(clock.UtcNowMs(), 0).day);
        GameData::SetFeverCount(c.count);
        GameData::SetTimeFever(now - kMinute);  // the last fever began a minute ago
        EXPECT_DOUBLE_EQ(PopupFever::GetTodayTime(), c.minutes * 60000.0) << c.count;
        EXPECT_DOUBLE_EQ(PopupFever::GetNeedTime(), (c.minutes - 1) * 60000.0) << c.count;
    }
}

TEST_F(PopupFeverTest, TheCountStartsAgainOnAnotherLocalDay) {
    // 2026-01-01 00:00 UTC is 09:00 in Tokyo; the fever counts belong to the local date.
    clock.SetUtcOffsetMinutes(9 * 60);
    const double jan1 = static_cast<double>(clock.UtcNowMs());
    const struct {
        const char* why;
        int fever_date;
        double last_fever;
        double now;
        unsigned expected;
    } cases[] = {
        {"same day", 1, jan1 - 3600e3, jan1, 4},
        {"next day", 1, jan1 - 3600e3, jan1 + 86400e3, 0},
        {"same day number a month later", 1, jan1 - 3600e3, jan1 + 31 * 86400e3, 0},
        {"local midnight passed, UTC date unchanged", 1, jan1, jan1 + 15.5 * 3600e3, 0},
    };
    for (const auto& c : cases) {
        GameData::SetFeverDate(c.fever_date);
        GameData::SetFeverCount(4);
        GameData::SetTimeFever(c.last_fever);
        clock.SetUtcMs(static_cast<std::int64_t>(c.now));
        EXPECT_EQ(PopupFever::GetTodayCount(), c.expected) << c.why;
        EXPECT_EQ(GameData::FeverDate(), CivilFromUtcMs(static_cast<std::int64_t>(c.now), 9 * 60).day)
            << c.why;
    }
}

TEST_F(PopupFeverTest, ClockGuardsRestartOrReleaseTheCooldown) {
    const double now = static_cast<double>(clock.UtcNowMs());
    GameData::SetTimeFever(now - kMinute);
    EXPECT_DOUBLE_EQ(PopupFever::GetNeedTime(), 2 * kMinute);
    // The clock moved back an hour: a full cooldown from the new now.
    clock.AdvanceMs(-60 * kMinute);
    EXPECT_DOUBLE_EQ(PopupFever::GetNeedTime(), 3 * kMinute);
    EXPECT_EQ(Count("TimeAbusing1"), 1);
    // Forward again: time runs on from there and the fever becomes ready.
    clock.AdvanceMs(3 * kMinute);
    EXPECT_LE(PopupFever::GetNeedTime(), 0);
    // A start lying further ahead than a cooldown (a clock set forward, then back in another run).
    PopupFever::save_time_now = 0;
    GameData::SetTimeFever(static_cast<double>(clock.UtcNowMs()) + 30 * kMinute);
    EXPECT_LE(PopupFever::GetNeedTime(), 0);
    EXPECT_EQ(Count("TimeAbusing2"), 1);
    EXPECT_EQ(Count("TimeAbusing1"), 1);
}

TEST_F(PopupFeverTest, APlayerWhoNeverHadAFeverIsNotGuarded) {
    EXPECT_EQ(PopupFever::GetNeedTime(), 0);
    clock.AdvanceMs(-10 * kMinute);  // the server's time arrives earlier than the device's
    EXPECT_EQ(PopupFever::GetNeedTime(), 0);
    EXPECT_EQ(Count("TimeAbusing1"), 0);
    EXPECT_EQ(GameData::TimeFever(), 0);
    // The first fever is still there.
    ASSERT_NE(PopupFever::Create(), nullptr);
    EXPECT_EQ(Count("firstFever"), 1);
}

TEST_F(PopupFeverTest, ACountedRoundSavesItsStartAndEndsWithTheThirtiethItem) {
    LessonDone();
    int inits = 0, completes = 0, ratings = 0;
    PopupFever::OnInit.Add([&] { ++inits; });
    PopupFever::OnComplete.Add([&] { ++completes; });
    PopupFever::ask_rating = [&] { ++ratings; };
    PopupFever* fever = PopupFever::Create();
    ASSERT_NE(fever, nullptr);
    EXPECT_TRUE(PopupFever::isFeverNow);
    StartRound(*fever);
    EXPECT_EQ(GameData::FeverCount(), 1);
    EXPECT_DOUBLE_EQ(GameData::TimeFever(), static_cast<double>(clock.UtcNowMs()));
    EXPECT_EQ(Count("fever"), 1);
    EXPECT_EQ(inits, 1);
    // Thirty items fall through untouched; the round closes itself.
    for (int i = 0; i < 600 && PopupFever::pop; ++i) Frames(1);
    EXPECT_EQ(PopupFever::pop, nullptr);
    EXPECT_EQ(fever->SpawnedCount(), PopupFever::COUNT_TOTAL);
    EXPECT_EQ(fever->RemovedCount(), PopupFever::COUNT_TOTAL);
    EXPECT_FALSE(PopupFever::isFeverNow);
    EXPECT_EQ(completes, 1);
    Frames(12);
    EXPECT_EQ(ratings, 1);
    // Not ready again until the next cooldown (3 minutes after one fever today) has passed.
    EXPECT_EQ(PopupFever::Create(), nullptr);
    clock.AdvanceMs(3 * kMinute);
    EXPECT_NE(PopupFever::Create(), nullptr);
}

TEST_F(PopupFeverTest, AFreeRoundLeavesBothCountersAlone) {
    LessonDone();
    GameData::SetFeverDate(CivilFromUtcMs(clock.UtcNowMs(), 0).day);
    GameData::SetFeverCount(2);
    GameData::SetTimeFever(static_cast<double>(clock.UtcNowMs()) - kMinute);  // still cooling down
    PopupFever* fever = PopupFever::CreateFree();
    ASSERT_NE(fever, nullptr);
    EXPECT_TRUE(fever->IsFree());
    StartRound(*fever);
    EXPECT_EQ(GameData::FeverCount(), 2);
    EXPECT_DOUBLE_EQ(GameData::TimeFever(), static_cast<double>(clock.UtcNowMs()) - kMinute);
    EXPECT_EQ(Count("fever"), 1);
}

TEST_F(PopupFeverTest, ClosingEarlyEndsTheRoundWithoutTheRating) {
    LessonDone();
    int ratings = 0;
    PopupFever::ask_rating = [&] { ++ratings; };
    PopupFever* fever = PopupFever::Create();
    ASSERT_NE(fever, nullptr);
    StartRound(*fever);
    for (int i = 0; i < 40; ++i) Frames(1);
    const unsigned removed_before = fever->RemovedCount();
    ASSERT_FALSE(Items(*fever).empty());
    fever->Close();
    // Removals caused by closing do not count, and nothing is left falling.
    EXPECT_EQ(fever->RemovedCount(), removed_before);
    Frames(1);
    EXPECT_TRUE(Items(*fever).empty());
    EXPECT_FALSE(FeverRain::pause);
    Frames(20);
    EXPECT_EQ(ratings, 0);
}

TEST_F(PopupFeverTest, TheLessonHoldsTheFirstItemUntilTappedOrTwoSecondsPass) {
    for (bool tap : {true, false}) {
        SCOPED_TRACE(tap ? "tapped" : "timed out");
        TutorialMarks::Unload();
        memory_prefs.DeleteKey("tutori_newMark");
        GameData::SetTimeFever(0);
        PopupFever* fever = PopupFever::Create();
        ASSERT_NE(fever, nullptr);
        StartRound(*fever);
        // One item only, held once it has fallen below the line.
        for (int i = 0; i < 80 && !FeverRain::pause; ++i) Frames(1);
        ASSERT_TRUE(FeverRain::pause);
        EXPECT_EQ(fever->SpawnedCount(), 1u);
        FeverRain* first = Items(*fever).at(0);
        EXPECT_LT(first->AnchoredY(), PopupFever::kLessonHoldBelowY);
        EXPECT_NE(fever->node()->Find("rain/mc_tutori_ball"), nullptr);
        Frames(20);  // a second held: still one item, still in place
        EXPECT_EQ(fever->SpawnedCount(), 1u);
        if (tap) {
            first->OnPointerDown();
        } else {
            Frames(21);  // past the two seconds
        }
        EXPECT_FALSE(FeverRain::pause);
        EXPECT_TRUE(TutorialMarks::Get(PopupFever::kMarkLesson));
        Frames(1);
        EXPECT_EQ(fever->node()->Find("rain/mc_tutori_ball"), nullptr);
        for (int i = 0; i < 40 && fever->SpawnedCount() < 2; ++i) Frames(1);
        EXPECT_GE(fever->SpawnedCount(), 2u);
        fever->Close();
        Frames(1);
    }
}

TEST_F(PopupFeverTest, TheRoundHasItsOwnMusicAndGivesTheTitleMusicBack) {
    LessonDone();
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "with the fever music" : "without it");
        music_present = present;
        test::ResetSoundState();
        audio.players.clear();  // the manager's players went with it
        SoundManager& sound = SoundManager::GetInstance();
        sound.PlayBGM("sound_bgm_title", 0.3f);
        GameData::SetTimeFever(0);
        PopupFever* fever = PopupFever::Create();
        ASSERT_NE(fever, nullptr);
        StartRound(*fever);
        test::FakePlayer* music = audio.PlayerFor("sound_bgm_fever");
        EXPECT_EQ(sound.CurrentBgm(), present ? music : nullptr);  // a missing clip leaves the round silent
        if (music) {
            EXPECT_TRUE(music->main_playing && music->loop);
        }
        EXPECT_FALSE(audio.PlayerFor("sound_bgm_title")->main_playing);
        fever->Close();
        if (music) {
            EXPECT_FALSE(music->main_playing);
        }
        ASSERT_NE(sound.CurrentBgm(), nullptr);
        EXPECT_EQ(sound.CurrentBgm(), audio.PlayerFor("sound_bgm_title"));
        EXPECT_TRUE(audio.PlayerFor("sound_bgm_title")->main_playing);
        Frames(8);
    }
}

TEST_F(PopupFeverTest, TheBackKeyDoesNotEndTheRound) {
    PopupFever* fever = PopupFever::Create();
    ASSERT_NE(fever, nullptr);
    Frames(2);
    Input::Get().BackKey();
    InputFrame();
    EXPECT_EQ(PopupFever::pop, fever);
}

}  // namespace
}  // namespace wobble
