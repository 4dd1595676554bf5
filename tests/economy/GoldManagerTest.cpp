/*
 * Plays the wallet of gold, keys and gems against an in-memory preferences store and checks the
 * balance it reports, the text it stores, the HUD it drives and the listeners it calls. The
 * fixture supplies the store, the frame loop and the Links() hooks that a test fills in to observe
 * side effects. A stored value has to be in place before the wallet loads it, so tests that swap
 * it midway call ResetGameState or fire the full-reset hook first. StepFrames moves the time on
 * which the rolling counter and the delayed gold writes depend.
 */
#include "economy/GoldManager.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>

#include "economy/GameData.h"
#include "economy/UpgradeManager.h"
#include "platform/Log.h"
#include "tests/support/GameFixture.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

// Keeps the last value of each HUD call. An empty text means the wallet has not written that label
// yet.
struct FakeGoldHud : GoldHud {
    void SetGoldVisible(bool v) override { visible = v; }
    void SetLongGold(const std::string& t) override { long_text = t; }
    void SetShortGold(const std::string& t) override { short_text = t; }
    void SetGoldFraction(const std::string& t) override { fraction = t; }
    bool visible = false;
    std::string long_text, short_text, fraction;
};

class GoldManagerTest : public test::GameFixture {
protected:
    // Fetched afresh on each call, because a reference kept across DestroyInstance would dangle.
    GoldManager& Wallet() { return GoldManager::GetInstance(); }
};

TEST_F(GoldManagerTest, FreshInstallStartsWithOneGoldWrittenBack) {
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 1);
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "1");
    EXPECT_EQ(Wallet().Key(), 0);
    EXPECT_EQ(Wallet().Gem(), 0);
    EXPECT_EQ(GameData::IsClear(), 1);
}

// Reading falls back to 1 without overwriting the damaged text; only a later change of the balance
// replaces it.
TEST_F(GoldManagerTest, UnreadableGoldReadsAsOneAndKeepsTheText) {
    memory_prefs.SetString("GoldManager.gold", "twelve");
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 1);
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "twelve");
    Wallet().SetGold(3);
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "3");
}

TEST_F(GoldManagerTest, GoldWrites) {
    int changes = 0;
    Wallet().OnChange.Add([&] { ++changes; });
    Wallet().SetGold(1.0000005);  // closer than 0.000001: ignored
    EXPECT_EQ(changes, 0);
    // Below zero is held at 0, and since the balance moves from 1 to 0 it still counts as a
    // change.
    Wallet().SetGold(-5);
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 0);
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "0");
    EXPECT_EQ(changes, 1);
    Wallet().SetGold(10);
    EXPECT_FALSE(Wallet().Pay(10.5));
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 10);
    EXPECT_TRUE(Wallet().CanPay(10));
    EXPECT_TRUE(Wallet().Pay(10));
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 0);
    // Three changes: the clamp to 0, the 10 and the payment. The refused payment of 10.5 and
    // CanPay notify nobody.
    EXPECT_EQ(changes, 3);
}

TEST_F(GoldManagerTest, KeysCountTowardsTheAchievementOnlyWhenTheyRise) {
    double earned = 0;
    Links().achievement_add = [&](AchievementMetric m, double amount) {
        if (m == AchievementMetric::KeyEarned) earned += amount;
    };
    // From 0 to 3 earns 3 and from 3 to 10 earns 7, so 10 in all. GotKeys holds the latest
    // difference alone: 7 here, then 4 - 10 = -6 after keys are spent, which leaves the earned
    // total as it was.
    Wallet().SetKey(3);
    Wallet().SetKey(10);
    EXPECT_DOUBLE_EQ(earned, 10);
    EXPECT_EQ(Wallet().GotKeys(), 7);
    Wallet().SetKey(4);
    EXPECT_DOUBLE_EQ(earned, 10);
    EXPECT_EQ(Wallet().GotKeys(), -6);
    Wallet().SetKey(-3);
    EXPECT_EQ(Wallet().Key(), 0);
    EXPECT_EQ(memory_prefs.GetInt("GoldManager.key"), 0);
}

TEST_F(GoldManagerTest, StageReadsAtLeastOne) {
    struct Case {
        bool present;
        int stored, read;
    } cases[] = {{false, 0, 1}, {true, 0, 1}, {true, -3, 1}, {true, 1, 1}, {true, 4, 4}};
    for (const auto& c : cases) {
        // The key is removed first so that the absent case does not see the value of the case
        // before.
        memory_prefs.DeleteKey("isClear");
        if (c.present) memory_prefs.SetInt("isClear", c.stored);
        EXPECT_EQ(GameData::IsClear(), c.read) << c.stored;
    }
}

TEST_F(GoldManagerTest, EscapeKeyFormulas) {
    // The values here fit n * (n + 5) / 2: 3 gives 12, 20 gives 250, and 4 gives the 18 that half
    // as much again turns into 27.
    EXPECT_EQ(GoldManager::GetReturnKey(3), 12);
    EXPECT_EQ(GoldManager::GetReturnKey(20), 250);
    memory_prefs.SetString("UpgradeManager.data", "super_key=5");  // 50 %
    EXPECT_EQ(GoldManager::GetTotalKey2(4), 27);                   // base 18
}

TEST_F(GoldManagerTest, PremiumCanPaysFiveTimesWithTheSuperBonus) {
    memory_prefs.SetString("UpgradeManager.data", "quality1=1;super_premium=4");  // quality 10, super 20 %
    bool premium = true;
    Links().pet_premium = [&] { return std::optional<bool>(premium); };
    std::vector<int> marks;
    // The two hooks share one list, so a mark set by the first premium can is seen by later reads.
    Links().tutorial_mark = [&](int i) { return std::find(marks.begin(), marks.end(), i) != marks.end(); };
    Links().set_tutorial_mark = [&](int i) { marks.push_back(i); };
    std::vector<DailyQuestType> missions;
    Links().mission_add = [&](DailyQuestType t, int) { missions.push_back(t); };
    double earned = 0;
    Links().achievement_add = [&](AchievementMetric, double a) { earned += a; };
    PrepareAnalytics();

    // Quality 10 times five is 50, and 20 % more makes 60; with the starting 1 gold the wallet
    // holds 61. The normal can below pays the plain 10, which brings the earned total to 70.
    EXPECT_DOUBLE_EQ(GameData::SavaCan(), 60);
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 61);
    EXPECT_EQ(marks, std::vector<int>{15});
    EXPECT_EQ(analytics.events, std::vector<std::string>{"firstPremium"});
    premium = false;
    EXPECT_DOUBLE_EQ(GameData::SavaCan(), 10);
    EXPECT_EQ(missions, (std::vector<DailyQuestType>{DailyQuestType::CanPremium, DailyQuestType::CanNormal}));
    EXPECT_DOUBLE_EQ(earned, 70);
}

TEST_F(GoldManagerTest, CounterShowsGroupedFractionAndRollsUpOverOneSecond) {
    FakeGoldHud hud;
    Links().gold_hud = &hud;
    std::vector<std::string> sounds;
    int loops = 0;
    Links().play_sound = [&](const std::string& id, float, bool) { sounds.push_back(id); };
    Links().play_candrop_loop = [&] { ++loops; };
    Wallet().DisplayGold(1234.5);
    EXPECT_EQ(hud.long_text, "1,234");
    EXPECT_EQ(hud.fraction, "50%");
    EXPECT_EQ(hud.short_text, "1.23K");

    memory_prefs.SetString("UpgradeManager.data", "ball1=1");
    Wallet().SetGold(100);  // gold group hidden until ball1 is bought; now it shows and rolls up
    EXPECT_TRUE(hud.visible);
    // The roll starts at the old balance of 1, not at the 1234.5 put on display above: halfway to
    // 100 is 1 + 99 / 2 = 50.5.
    StepFrames(30);  // half a second
    EXPECT_NEAR(Wallet().GoldDetail(), 50.5, 1.0);
    // 70 frames in all, a little over the second the roll takes, so the counter must have landed
    // exactly on the target.
    StepFrames(40);
    EXPECT_DOUBLE_EQ(Wallet().GoldDetail(), 100);
    EXPECT_FALSE(sounds.empty());
    Wallet().SetGold(5000);
    StepFrames(70);
    EXPECT_EQ(hud.long_text, "5,000");
    EXPECT_GE(loops, 1);  // four-digit amounts drop cans instead of clinking

    Wallet().SetGold(20);  // going down shows at once
    EXPECT_EQ(hud.long_text, "20");
}

TEST_F(GoldManagerTest, GoldGroupHiddenBeforeTheFirstUpgrade) {
    FakeGoldHud hud;
    // Starts as true so that only a real call to hide the group can pass the test.
    hud.visible = true;
    Links().gold_hud = &hud;
    Wallet().SetGold(5);
    EXPECT_FALSE(hud.visible);
    EXPECT_EQ(hud.long_text, "");
}

TEST_F(GoldManagerTest, FullResetReloadsEverything) {
    Wallet().SetGold(50);
    Wallet().SetGem(3);
    std::vector<std::string> events;
    // Listeners join after the two writes above, so the list holds the reload's notifications
    // alone, in their order.
    Wallet().OnChange.Add([&] { events.push_back("gold"); });
    Wallet().OnChangeKey.Add([&] { events.push_back("key"); });
    Wallet().OnChangeGem.Add([&] { events.push_back("gem"); });
    // The store is emptied before the hook fires, since the reload takes its values from there.
    memory_prefs.DeleteAll();
    Links().on_full_reset.Invoke();
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 1);
    EXPECT_EQ(Wallet().Gem(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"gold", "key", "gem"}));
}

TEST_F(GoldManagerTest, StoredGoldIsReadWithinRange) {
    struct Case {
        const char* stored;
        double gold;
    } cases[] = {
        {"inf", DBL_MAX},  // an old save's overflowed wallet keeps the most it can hold, not 1
        {"1e308", 1e308},  // large but finite: as it is
        {"-5", 0},         // never below 0
        {"-0", 0},         // plain 0, never shown as "-"
        {"nan", 1},        // unreadable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        test::ResetGameState();
        memory_prefs.SetString("GoldManager.gold", c.stored);
        EXPECT_EQ(Wallet().Gold(), c.gold);
        // -0.0 compares equal to 0, so the check above would let it through; the sign bit tells
        // them apart.
        EXPECT_FALSE(std::signbit(Wallet().Gold()));
    }
    test::ResetGameState();
    memory_prefs.SetInt("GoldManager.gold", 500);  // a reset to the default, never silent
    const std::string log_path = test::MakeTempDir("wallet-log") + "/wobble.log";
    // The log opens before the first read, which is what reports the problem, and closes before
    // the text is read back.
    Log::Open(log_path);
    EXPECT_EQ(Wallet().Gold(), 1);
    Log::Close();
    std::ifstream in(log_path);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("stored gold is not text; starting from 1 gold"), std::string::npos) << log;
}

TEST_F(GoldManagerTest, SumsStopAtTheLargestFiniteGoldAndTheNextStartKeepsIt) {
    Wallet().SetGold(DBL_MAX);
    // This sum overflows to infinity before SetGold sees it, so the limit has to be applied to the
    // argument.
    Wallet().SetGold(Wallet().Gold() + DBL_MAX);
    EXPECT_EQ(Wallet().Gold(), DBL_MAX);
    Wallet().SetGold(std::numeric_limits<double>::infinity());
    EXPECT_EQ(Wallet().Gold(), DBL_MAX);
    StepFrames(1);
    test::ResetGameState();
    // The stored text must carry enough digits to read back as exactly the same double.
    EXPECT_EQ(Wallet().Gold(), DBL_MAX);
    Wallet().SetGold(-0.0);
    StepFrames(1);
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "0");
}

TEST_F(GoldManagerTest, KeysAndGemsAddWithoutWrapping) {
    Wallet().SetKey(INT_MAX - 1);
    Wallet().AddKey(5);
    EXPECT_EQ(Wallet().Key(), INT_MAX);
    // The extreme 64-bit amounts would wrap if they were narrowed to int before the sum is clamped
    // to 0..INT_MAX.
    Wallet().AddKey(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Wallet().Key(), 0);
    Wallet().SetGem(3);
    Wallet().AddGem(-10);
    EXPECT_EQ(Wallet().Gem(), 0);
    Wallet().AddGem(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Wallet().Gem(), INT_MAX);
    EXPECT_EQ(memory_prefs.GetInt("GoldManager.gem"), INT_MAX);
    memory_prefs.SetInt("GoldManager.key", -4);
    test::ResetGameState();
    EXPECT_EQ(Wallet().Key(), 0);
}

TEST(GoldManagerReturnKey, SaturatesForHugeEscapeLevels) {
    EXPECT_EQ(GoldManager::GetReturnKey(3), 12);
    EXPECT_EQ(GoldManager::GetReturnKey(20), 250);
    // By the same fit 65535 would give 2,147,581,950, just over INT_MAX at 2,147,483,647.
    EXPECT_EQ(GoldManager::GetReturnKey(65535), INT_MAX);
    EXPECT_EQ(GoldManager::GetReturnKey(INT_MAX), INT_MAX);
}

// The production clock and taps can change the balance several times a frame; the store sees one
// write a frame, and nothing is lost beyond the frame a kill lands in.
TEST_F(GoldManagerTest, GoldIsWrittenAtMostOnceAFrame) {
    // The first read writes the starting gold back; doing it a frame early keeps that write out of
    // the count.
    Wallet().Gold();
    StepFrames(1);
    const int before = memory_prefs.WriteCount();
    // Ten changes in one frame: the first, 2, is stored at once, and the other nine wait and
    // become a single write of 11 on the next frame.
    for (int i = 2; i <= 11; ++i) Wallet().SetGold(i);
    EXPECT_EQ(memory_prefs.WriteCount(), before + 1);
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "2");
    StepFrames(1);
    EXPECT_EQ(memory_prefs.WriteCount(), before + 2);
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "11");
    StepFrames(3);
    EXPECT_EQ(memory_prefs.WriteCount(), before + 2);

    // Going to the background saves at once: the next frame may never come.
    Wallet().SetGold(20);
    // No frame is stepped after this, so 21 can reach the store only through the pause.
    Wallet().SetGold(21);
    loop.SetPaused(true);
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "21");
    loop.SetPaused(false);
    Wallet().SetGold(30);
    Wallet().SetGold(31);
    GoldManager::DestroyInstance();  // and so does the end of the run
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "31");
}

}  // namespace
}  // namespace wobble
