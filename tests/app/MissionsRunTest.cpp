// The missions played headless from a save: a feeding after the quest day turned rolls the day (and the
// week) over and counts it; a save whose day lies ahead keeps everything; claims in the popup pay
// exactly their rewards and are stored.
#include <gtest/gtest.h>

#include <sstream>

#include "economy/GoldTimer.h"
#include "economy/TimeSync.h"
#include "economy/UpgradeManager.h"
#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/GameFixture.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

constexpr std::int64_t kWednesdayNoon = 1767787200000;  // 2026-01-07 12:00 UTC
const int kDay = UtcKey::DayKey(kWednesdayNoon);
const int kWeek = UtcKey::WeekKey(kWednesdayNoon);

// Runs the game from seed with script, its device clock set to Wednesday noon; the store it left.
std::unique_ptr<SqlitePreferencesStore> Play(const std::string& name, const std::string& seed,
                                             const std::string& script, int frames) {
    const test::GameRun run(name);
    const auto offset = kWednesdayNoon - SystemClock().UtcNowMs();
    EXPECT_EQ(run.Play({.frames = frames,
                        .scene = "SceneGame",
                        .seed = seed,
                        .script = script,
                        .extra = {"--clock-offset", std::to_string(offset)}}),
              0);
    return run.Store();
}

// A stage-4 save with a finished, claimed quest day and week keyed day_key and week_key.
std::string SeedWithPeriods(int day_key, int week_key) {
    std::ostringstream s;
    s << R"({"isClear": 4, "firstName": "Pip", "petName": "Pip", "UpgradeManager.data": "ball1=3",)"
      << R"("dq_day": )" << day_key
      << R"(, "dq_p_Food": 3, "dq_c_Food": 1, "dq_p_Login": 1, "dq_c_Login": 1,)"
      << R"("dq_gauge": 40, "dq_box_mask": 3, "wq_week": )" << week_key
      << R"(, "wq_p_Food": 9, "wq_c_Food": 1, "wq_gauge": 20, "wq_box_mask": 1})";
    return s.str();
}

TEST(MissionsRun, FeedingAfterTheQuestDayTurnedStartsANewDayAndWeek) {
    auto store = Play("missions_yesterday", SeedWithPeriods(kDay - 1, kWeek - 1),
                      "at 30 tap @btns_bottom/btn_food\n", 90);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("dq_day"), kDay);
    EXPECT_EQ(store->GetInt("wq_week"), kWeek);
    for (const char* gone : {"dq_c_Food", "dq_c_Login", "wq_c_Food"})
        EXPECT_FALSE(store->HasKey(gone)) << gone;
    for (const char* zero : {"dq_gauge", "dq_box_mask", "wq_gauge", "wq_box_mask"})
        EXPECT_EQ(store->GetInt(zero, -1), 0) << zero;
    for (const char* one : {"dq_p_Login", "dq_p_Food", "wq_p_Login", "wq_p_Food"})
        EXPECT_EQ(store->GetInt(one), 1) << one;
    EXPECT_EQ(store->GetString("ach_v_Food"), "1");
}

TEST(MissionsRun, ASaveWhoseQuestDayLiesAheadKeepsEverything) {
    auto store = Play("missions_tomorrow", SeedWithPeriods(kDay + 1, kWeek + 1),
                      "at 30 tap @btns_bottom/btn_food\n", 90);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("dq_day"), kDay + 1);
    EXPECT_EQ(store->GetInt("wq_week"), kWeek + 1);
    EXPECT_EQ(store->GetInt("dq_c_Food"), 1);
    EXPECT_EQ(store->GetInt("dq_c_Login"), 1);
    EXPECT_EQ(store->GetInt("dq_gauge"), 40);
    EXPECT_EQ(store->GetInt("dq_box_mask"), 3);
    EXPECT_EQ(store->GetInt("dq_p_Food"), 3);
    EXPECT_EQ(store->GetInt("wq_p_Food"), 10);
    EXPECT_EQ(store->GetInt("wq_gauge"), 20);
}

class MissionsClaimRun : public test::GameFixture {};

TEST_F(MissionsClaimRun, TwoDailiesAChestAndATierPayExactlyTheirRewards) {
    const std::string upgrades = "ball1=3;sec1=1";
    memory_prefs.SetString("UpgradeManager.data", upgrades);
    const double chest_gold = TimeGold::ForSeconds(27);
    ASSERT_GT(chest_gold, 0);
    std::ostringstream seed;
    seed << R"({"isClear": 4, "firstName": "Pip", "petName": "Pip", "UpgradeManager.data": ")" << upgrades
         << R"(", "GoldManager.gold": "1000", "GoldManager.gem": 7, "dq_day": )" << kDay << R"(, "wq_week": )"
         << kWeek << R"(, "dq_p_Food": 3, "dq_p_Wash": 3, "dq_gauge": 10, "ach_v_Food": "12"})";
    // Claimable rows come first: Login (the opening), then Food, then Wash, which stays for the red dot.
    const std::string popup = "@PopupDailyQuest/pop_dailyQuest/panel/";
    std::ostringstream script;
    script << "at 20 tap @UI/ui_right/btn_mission\n"
           << "at 50 tap " << popup << "content/viewport/list/row_0/btn_action\n"
           << "at 70 tap " << popup << "content/viewport/list/row_0/btn_action\n"
           << "at 90 tap " << popup << "milestone/node1\n"
           << "at 110 tap " << popup << "tabRow/btn_tab_achv\n"
           << "at 130 tap " << popup << "content/viewport/list/row_0/btn_action\n"
           << "at 150 tap " << popup << "btn_close\n"
           << "at 190 tap @UI/ui_right/btn_mission/redDot\n";
    auto store = Play("missions_claims", seed.str(), script.str(), 200);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("dq_c_Login"), 1);
    EXPECT_EQ(store->GetInt("dq_c_Food"), 1);
    EXPECT_FALSE(store->HasKey("dq_c_Wash"));
    EXPECT_EQ(store->GetInt("dq_gauge"), 30);
    EXPECT_EQ(store->GetInt("dq_box_mask"), 1);
    EXPECT_EQ(store->GetInt("ach_c_Food"), 1);
    EXPECT_EQ(store->GetInt("GoldManager.gem"), 7 + 1 + 5);
    // Production paid its seconds too; it is what the gold earned counts.
    const double gold = ParseDouble(store->GetString("GoldManager.gold")).value_or(0);
    const double produced = ParseDouble(store->GetString("ach_v_GoldEarned", "0")).value_or(0);
    EXPECT_NEAR(gold - 1000 - produced, chest_gold, 1e-6);
}

}  // namespace
}  // namespace wobble
