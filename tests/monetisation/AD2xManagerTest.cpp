/*
 * Checks a production boost that lasts until a stored UTC time in milliseconds. AddTime moves that
 * end, and the remaining time is the end minus the device clock, so the tests steer the boost by
 * moving the clock or by writing the stored text themselves. The frame loop notices when the boost
 * has run out or the clock has jumped. The button tests run a simulated ad network and show that a
 * watched ad is what starts the boost; the last test covers the timer's text.
 */
#include "monetisation/AD2xManager.h"

#include <gtest/gtest.h>

#include "economy/GameData.h"
#include "economy/UpgradeManager.h"
#include "monetisation/AD2xButton.h"
#include "monetisation/AdMobManager.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "tests/support/SimAdsFixture.h"

namespace wobble {
namespace {

class AD2xManagerTest : public test::SimAdsFixture {
protected:
    std::int64_t End() { return std::stoll(memory_prefs.GetString(AD2xManager::PREFS_END, "0")); }
    // sec seconds of frames with the device clock running along.
    void Live(double sec) {
        // Adding 0.5 rounds to the nearest frame count: 1.05 / 0.05 may come out just below 21 and
        // would otherwise lose a frame.
        for (int i = 0; i < static_cast<int>(sec / 0.05 + 0.5); ++i) {
            clock.AdvanceMs(50);
            Frames(1, 0.05);
        }
    }
    // The app is closed and started again: only the store remains.
    void Restart() {
        World::Get().Reset();
        AD2xManager::Reset();
    }
};

TEST_F(AD2xManagerTest, AddingTimeStartsExtendsAndIsCappedAtThirtyFiveMinutes) {
    AD2xManager::AddTime(300000);
    EXPECT_EQ(AD2xManager::GetRemainingTime(), 300000);
    EXPECT_TRUE(AD2xManager::IsEnable());
    clock.AdvanceMs(1000);
    AD2xManager::AddTime(1800000);
    // A second has gone from the first five minutes, so 299000 + 1800000 = 2099000 ms, one second
    // under the cap.
    EXPECT_EQ(AD2xManager::GetRemainingTime(), 34 * 60000 + 59000);
    // An end 50 minutes ahead is planted directly, past AddTime, so that Tick alone has to cut it
    // down.
    memory_prefs.SetString(AD2xManager::PREFS_END, std::to_string(clock.UtcNowMs() + 50 * 60000));
    AD2xManager::Tick();
    EXPECT_EQ(AD2xManager::GetRemainingTime(), AD2xManager::MAX_SPAN);
}

TEST_F(AD2xManagerTest, TheEndTimeSurvivesARestartAndAnOldOrBrokenOneGivesNoBoost) {
    AD2xManager::AddTime(300000);
    Restart();
    // The boost runs on while the app is closed: two of the five minutes are gone at the next
    // start.
    clock.AdvanceMs(120000);
    EXPECT_TRUE(AD2xManager::IsEnable());
    EXPECT_EQ(AD2xManager::GetRemainingTime(), 180000);
    struct Case {
        std::string stored;
        // Thirty days are 2592000000 ms, more than an int holds; plain narrowing would turn the
        // negative span into +1702967296. It is held at INT_MIN instead, while a recent end keeps
        // its true negative value.
        int remaining;
    } cases[] = {
        {std::to_string(clock.UtcNowMs() - 30LL * 86400000), INT_MIN},  // never wraps into a free boost
        {std::to_string(clock.UtcNowMs() - 1000), -1000},
        {"soon", 0},
        {"", 0},
        {"99999999999999999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The manager has to forget what it read for the previous case, or the text written next
        // might not be looked at.
        Restart();
        memory_prefs.SetString(AD2xManager::PREFS_END, c.stored);
        EXPECT_FALSE(AD2xManager::IsEnable());
        EXPECT_EQ(AD2xManager::GetRemainingTime(), c.remaining);
    }
}

TEST_F(AD2xManagerTest, AClockMovedBackWhileTheBoostRunsMovesItsEndBackByAsMuch) {
    AD2xManager::AddTime(300000);
    Live(10);
    EXPECT_EQ(AD2xManager::GetRemainingTime(), 290000);
    // Against the old end the boost would now have over an hour left, and the cap alone would make
    // that 35 minutes. Moving the end along with the clock leaves 290000 - 1050 = 288950 ms; the
    // tolerance allows for about a second between checks.
    clock.AdvanceMs(-3600000);
    Live(1.05);
    EXPECT_NEAR(AD2xManager::GetRemainingTime(), 288950, 1100) << "not stretched to 35 minutes";
    Live(290);
    EXPECT_FALSE(AD2xManager::IsEnable());
}

TEST_F(AD2xManagerTest, TheBoostDoublesEveryProductionTotalAndTellsTheHud) {
    AD2xManager::InstallLinks();
    memory_prefs.SetString("UpgradeManager.data", "ball1=3;sec1=2");
    // Makes the next read load the levels written above. The plain totals are then taken before
    // the boost starts, as the base for the doubling.
    UpgradeManager::Unload();
    const double ball = UpgradeManager::GetTotalValue(1), sec = UpgradeManager::GetTotalValue(2);
    int changes = 0;
    ScopedConnection c = AD2xManager::OnChange.Add([&] { ++changes; });
    AD2xManager::AddTime(300000);
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(1), 2 * ball);
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(2), 2 * sec);
    clock.AdvanceMs(300000);
    // The clock is already at the end, but the second change notice needs frames in which the
    // manager checks the time.
    Seconds(1.05);
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(1), ball);
    EXPECT_EQ(changes, 2) << "started, ended";
}

// The x2 button on a stage-4 save with the ad network answering its rewarded ad as given.
class AD2xButtonTest : public test::SimAdsFixture {
protected:
    AD2xButton* MakeButton() {
        Node* n = World::Get().SceneRoot().CreateChild("btn_ad2x");
        n->AddComponent<Button>();
        return n->AddComponent<AD2xButton>();
    }
};

TEST_F(AD2xButtonTest, OnlyAWatchedAdStartsTheBoost) {
    for (const char* show : {"fail_show", "skip", "late_reward:3", "ok"}) {
        SCOPED_TRACE(show);
        World::Get().Reset();
        memory_prefs.DeleteAll();
        // The stage is set after the store is wiped, which would otherwise take it away again.
        GameData::SetIsClear(4);
        Start(std::string(R"({"ads": {"rewarded": {"show": ")") + show + "\"}}}");
        StartAds();
        AD2xButton* button = MakeButton();
        Frames(1);
        ASSERT_TRUE(button->IsShown());
        button->OnClick();
        // Long enough for the ad to play and close and for the reward notice that comes 3 s late.
        Seconds(20);
        const bool watched = std::string(show) == "ok";
        EXPECT_EQ(AD2xManager::IsEnable(), watched);
        EXPECT_EQ(memory_prefs.HasKey(AD2xManager::PREFS_END), watched) << "a failed show changes nothing";
        EXPECT_EQ(AdMobManager::GetInstance().type, "adx2");
        if (watched) {
            // Five minutes less at most the 20 s that have just run.
            EXPECT_GT(AD2xManager::GetRemainingTime(), 280000);
        }
        EXPECT_EQ(button->IsShown(), !watched) << "hidden while the boost runs";
    }
}

TEST_F(AD2xButtonTest, StagesBelowFourAndNoRewardedAdHideTheButtons) {
    Start(R"({"ads": {"rewarded": {"load": "no_fill"}}})");
    GameData::SetIsClear(4);
    StartAds();
    AD2xButton* button = MakeButton();
    Frames(1);
    EXPECT_FALSE(button->IsShown());
    World::Get().Reset();
    Start("{}");
    // Now the other way round: the ad network has an ad to give, and the stage alone keeps the
    // button hidden.
    GameData::SetIsClear(3);
    StartAds();
    button = MakeButton();
    Frames(1);
    EXPECT_FALSE(button->IsShown());
}

TEST(AD2xTimer, ShowsWholeMinutesAndSeconds) {
    EXPECT_EQ(AD2xTimer::Format(300000), "05:00");
    // Part seconds are cut off, so 299999 ms already reads 04:59; a negative rest shows as zero.
    EXPECT_EQ(AD2xTimer::Format(299999), "04:59");
    EXPECT_EQ(AD2xTimer::Format(34 * 60000 + 59000), "34:59");
    EXPECT_EQ(AD2xTimer::Format(-5), "00:00");
}

}  // namespace
}  // namespace wobble
