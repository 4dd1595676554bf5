/*
 * Drives the game loop by hand and checks the gold that GoldTimer pays for the per-second income.
 * Time is paid in whole seconds, on certain scenes only, and seconds lost to a long frame, a pause
 * or a disabled clock are not owed later. The scene name comes from a member that the tests change
 * between steps, and expected sums start from the 1 gold of a fresh game.
 */
#include "economy/GoldTimer.h"

#include <gtest/gtest.h>

#include "economy/EconomyLinks.h"
#include "economy/GoldManager.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class GoldTimerTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Links().current_scene_name = [this] { return scene; };
        memory_prefs.SetString("UpgradeManager.data", "ball1=1;sec1=3");  // 3 gold a second
        GoldTimer::GetInstance();
    }
    double Gold() { return GoldManager::GetInstance().Gold(); }
    std::string scene = "game";
};

TEST_F(GoldTimerTest, PaysWholeSecondsAndKeepsTheRest) {
    // 2.5 s pay two whole seconds, 2 * 3 = 6, and leave 0.5 in acc; the 0.5 s step then completes
    // the third second.
    loop.Step(2.5);
    EXPECT_DOUBLE_EQ(Gold(), 1 + 6);
    EXPECT_FLOAT_EQ(GoldTimer::GetInstance().acc, 0.5f);
    loop.Step(0.5);
    EXPECT_DOUBLE_EQ(Gold(), 1 + 9);
}

TEST_F(GoldTimerTest, PaysOnlyOnTheEarningScreens) {
    double earned = 0;
    Links().achievement_add = [&](AchievementMetric, double a) { earned += a; };
    for (const char* s : {"ending", "ending2"}) {
        scene = s;
        loop.Step(1.0);
    }
    EXPECT_DOUBLE_EQ(Gold(), 7);
    scene = "title";
    for (int i = 0; i < 10; ++i) loop.Step(1.0);  // ten seconds on the title
    EXPECT_DOUBLE_EQ(Gold(), 7);
    scene = "game";
    loop.Step(0.25);  // the title's seconds are not owed later
    EXPECT_DOUBLE_EQ(Gold(), 7);
    EXPECT_DOUBLE_EQ(earned, 6);
}

TEST_F(GoldTimerTest, NeverPaysForTimeTheGameWasNotRunning) {
    loop.Step(3600);  // a suspended process waking up
    EXPECT_DOUBLE_EQ(Gold(), 1 + 3 * GoldTimer::kMaxFrameSec);
    loop.Step(0.9);
    loop.SetPaused(true);
    loop.SetPaused(false);  // the 0.9 s before going to the background are dropped
    // Had the 0.9 s survived the pause, this step would reach 1.1 s and pay 3 more.
    loop.Step(0.2);
    EXPECT_DOUBLE_EQ(Gold(), 1 + 3 * GoldTimer::kMaxFrameSec);
}

TEST_F(GoldTimerTest, DisabledClockNeitherAccumulatesNorPays) {
    GoldTimer::GetInstance().enable = false;
    loop.Step(2);
    EXPECT_DOUBLE_EQ(Gold(), 1);
    EXPECT_FLOAT_EQ(GoldTimer::GetInstance().acc, 0);
}

}  // namespace
}  // namespace wobble
