// Quest and achievement counting, roll-over by UTC day and week, and claiming exactly once.
#include "missions/QuestStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "economy/TimeSync.h"
#include "missions/MissionTracker.h"
#include "missions/QuestCore.h"
#include "missions/QuestDefine.h"
#include "tests/support/FailingCommitStore.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

constexpr std::int64_t kDayMs = 86400000;
// Wednesday 2026-01-07 12:00 UTC.
constexpr std::int64_t kWednesdayNoon = 1767787200000;

// Puts the quest stores on a store whose saves can be made to fail, with the clock held in the
// middle of a week so that day and week boundaries are crossed only when a test moves it.
class QuestStoreTest : public test::GameFixture {
protected:
    void SetUp() override {
        // Assigned before the base set-up runs, so that set-up already finds this store in place.
        prefs = &store;
        GameFixture::SetUp();
        clock.SetUtcMs(kWednesdayNoon);
    }
    int Today() const { return UtcKey::DayKey(static_cast<double>(clock.UtcNowMs())); }
    int ThisWeek() const { return UtcKey::WeekKey(static_cast<double>(clock.UtcNowMs())); }
    // A finished, claimed daily and weekly period with gauge and chests, stored under the given keys.
    void SeedPeriods(int day, int week) {
        // The values go straight to the keys, past the quest stores, so any stored day or week can
        // be set up. The masks hold one bit for each chest: 3 marks the first two, which fits a
        // gauge of 40 with a chest every 20 points.
        store.SetInt("dq_day", day);
        store.SetInt("dq_p_Food", 3);
        store.SetInt("dq_c_Food", 1);
        store.SetInt("dq_gauge", 40);
        store.SetInt("dq_box_mask", 3);
        store.SetInt("wq_week", week);
        store.SetInt("wq_p_Food", 9);
        store.SetInt("wq_c_Login", 1);
        store.SetInt("wq_gauge", 20);
        store.SetInt("wq_box_mask", 1);
    }
    test::FailingCommitStore store;
};

TEST_F(QuestStoreTest, APeriodRollsOverOnlyWhenItsKeyGrows) {
    struct Case {
        const char* name;
        int day_shift, week_shift;  // stored key minus the clock's key
        bool daily_resets, weekly_resets;
    } cases[] = {
        {"yesterday, last week", -1, -1, true, true},
        {"yesterday, this week", -1, 0, true, false},
        {"same day", 0, 0, false, false},
        {"tomorrow (clock moved back)", 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so what the previous case left has to go before the next
        // period is seeded.
        store.DeleteAll();
        SeedPeriods(Today() + c.day_shift, ThisWeek() + c.week_shift);
        // The report brings the period up to date before it counts. Login has no seeded count, so
        // it ends at 1 in each case, whether or not the period was reset.
        MissionTracker::Add(DailyQuestType::Login, 1);
        // A stored key later than the clock's stays as it is. If a clock moved back also reset the
        // period, the claim marks would go and the same quests could be claimed again.
        EXPECT_EQ(store.GetInt("dq_day"), c.daily_resets ? Today() : Today() + c.day_shift);
        EXPECT_EQ(DailyQuestStore::Count(DailyQuestType::Food), c.daily_resets ? 0 : 3);
        // A reset has to clear the claim mark together with the count; a mark left behind would
        // block the new day's claim.
        EXPECT_EQ(DailyQuestStore::IsClaimed(DailyQuestType::Food), !c.daily_resets);
        EXPECT_EQ(DailyQuestStore::Gauge(), c.daily_resets ? 0 : 40);
        EXPECT_EQ(store.GetInt("dq_box_mask"), c.daily_resets ? 0 : 3);
        EXPECT_EQ(DailyQuestStore::Count(DailyQuestType::Login), 1);
        EXPECT_EQ(WeeklyQuestStore::Count(WeeklyQuestType::Food), c.weekly_resets ? 0 : 9);
        EXPECT_EQ(WeeklyQuestStore::IsClaimed(WeeklyQuestType::Login), !c.weekly_resets);
        EXPECT_EQ(WeeklyQuestStore::Gauge(), c.weekly_resets ? 0 : 20);
        EXPECT_EQ(WeeklyQuestStore::Count(WeeklyQuestType::Login), 1);
    }
}

TEST_F(QuestStoreTest, FirstUseWritesTodayAndTheWeekTurnsOnMondayMidnight) {
    // Reading is enough to open a period: the gauge of an empty store is 0, and the call leaves
    // today's key behind.
    EXPECT_EQ(DailyQuestStore::Gauge(), 0);
    EXPECT_EQ(store.GetInt("dq_day"), Today());
    // Sunday 2026-01-11 23:59:59 and Monday 00:00:00.
    const std::int64_t monday = 1768176000000;
    clock.SetUtcMs(monday - 1000);
    WeeklyQuestStore::AddCount(WeeklyQuestType::Food, 4);
    EXPECT_EQ(WeeklyQuestStore::Count(WeeklyQuestType::Food), 4);
    EXPECT_EQ(WeeklyQuestCore::SecondsUntilNextUtcWeek(static_cast<double>(clock.UtcNowMs())), 1);
    clock.SetUtcMs(monday);
    // No report comes in after midnight, so the read itself has to notice the new week and drop
    // the 4 counted a second earlier.
    EXPECT_EQ(WeeklyQuestStore::Count(WeeklyQuestType::Food), 0);
    EXPECT_EQ(store.GetInt("wq_week"), UtcKey::WeekKey(static_cast<double>(monday)));
}

TEST_F(QuestStoreTest, ReportsFanOutToDailyWeeklyAndAchievements) {
    int changed = 0;
    // Declared after the counter that its callback captures by reference, so it is destroyed
    // before that counter.
    ScopedConnection c = MissionTracker::Changed.Add([&] { ++changed; });
    MissionTracker::Add(DailyQuestType::Food, 5);
    EXPECT_EQ(DailyQuestStore::Count(DailyQuestType::Food), 3);  // held at the target
    // The week and the achievement get the full 5 of the report, not the 3 that the daily target
    // let through.
    EXPECT_EQ(WeeklyQuestStore::Count(WeeklyQuestType::Food), 5);
    EXPECT_EQ(AchievementStore::Value(AchievementMetric::Food), 5);
    // Every opening of the game screen counts towards the week; the day stops at one.
    for (int i = 0; i < 3; ++i) MissionTracker::Add(DailyQuestType::Login, 1);
    EXPECT_EQ(DailyQuestStore::Count(DailyQuestType::Login), 1);
    EXPECT_EQ(WeeklyQuestStore::Count(WeeklyQuestType::Login), 3);
    // The ball's best is raised, never lowered, and held at the target.
    MissionTracker::Best(DailyQuestType::BallScore, 55);
    MissionTracker::Best(DailyQuestType::BallScore, 40);
    EXPECT_EQ(DailyQuestStore::Count(DailyQuestType::BallScore), 55);
    MissionTracker::Best(DailyQuestType::BallScore, 90);
    EXPECT_EQ(DailyQuestStore::Count(DailyQuestType::BallScore), 60);
    // The ball's score has no weekly counterpart among the daily reports, so the week's best is
    // reported by a call of its own.
    MissionTracker::WeeklyBest(WeeklyQuestType::Score, 120);
    EXPECT_EQ(WeeklyQuestStore::Count(WeeklyQuestType::Score), 120);
    // A weekly-only report still feeds the achievement of the same kind, as the second check below
    // shows.
    MissionTracker::AddWeekly(WeeklyQuestType::Upgrade, 2);
    EXPECT_EQ(WeeklyQuestStore::Count(WeeklyQuestType::Upgrade), 2);
    EXPECT_EQ(AchievementStore::Value(AchievementMetric::Upgrade), 2);
    // Nine reports gave nine notices: one Food, three Login, three Best, one WeeklyBest and one
    // AddWeekly.
    EXPECT_EQ(changed, 9);
    // A negative report takes nothing away; a type outside the weekly list counts nowhere.
    MissionTracker::Add(DailyQuestType::Food, -3);
    EXPECT_EQ(WeeklyQuestStore::Count(WeeklyQuestType::Food), 5);
    WeeklyQuestStore::AddCount(static_cast<WeeklyQuestType>(40), 1);
}

TEST_F(QuestStoreTest, AQuestIsClaimedOnceAndItsPointsStopAt100) {
    EXPECT_FALSE(DailyQuestStore::Claim(DailyQuestType::Food));  // 0 of 3
    MissionTracker::Add(DailyQuestType::Food, 3);
    // Written after the report, which has already opened today's period; a roll-over after this
    // line would put the gauge back to 0. The claim is worth 10 points, so 95 would become 105 and
    // is held at 100.
    store.SetInt("dq_gauge", 95);
    EXPECT_TRUE(DailyQuestStore::Claim(DailyQuestType::Food));
    EXPECT_EQ(DailyQuestStore::Gauge(), 100);
    EXPECT_TRUE(DailyQuestStore::IsClaimed(DailyQuestType::Food));
    EXPECT_FALSE(DailyQuestStore::Claim(DailyQuestType::Food));
    EXPECT_EQ(DailyQuestStore::Gauge(), 100);
}

TEST_F(QuestStoreTest, AClaimWhoseSaveFailedChangesNothingAndCanBeMadeLater) {
    MissionTracker::Add(DailyQuestType::Food, 3);
    // From here on saves fail. Claim may report success only for a claim that is stored, since one
    // that is not remembered could be made a second time.
    store.fail = true;
    EXPECT_FALSE(DailyQuestStore::Claim(DailyQuestType::Food));
    EXPECT_FALSE(DailyQuestStore::IsClaimed(DailyQuestType::Food));
    EXPECT_EQ(DailyQuestStore::Gauge(), 0);
    store.fail = false;
    // The same quest still pays its 10 points, and only once, so the failed attempt left neither a
    // mark nor half of the points.
    EXPECT_TRUE(DailyQuestStore::Claim(DailyQuestType::Food));
    EXPECT_FALSE(DailyQuestStore::Claim(DailyQuestType::Food));
    EXPECT_EQ(DailyQuestStore::Gauge(), 10);
}

TEST_F(QuestStoreTest, ChestsOpenOnceWhenTheirPointsAreReached) {
    // Today's key goes in first, so the period is already current and the gauge written next is
    // not cleared by a roll-over.
    store.SetInt("dq_day", Today());
    store.SetInt("dq_gauge", 99);
    // Chests are numbered from 0, so 4 is the fifth and last one.
    EXPECT_FALSE(DailyQuestStore::MarkBoxClaimed(4));  // needs exactly 100
    EXPECT_TRUE(DailyQuestStore::MarkBoxClaimed(3));
    EXPECT_FALSE(DailyQuestStore::MarkBoxClaimed(3));
    store.SetInt("dq_gauge", 100);
    store.fail = true;
    EXPECT_FALSE(DailyQuestStore::MarkBoxClaimed(4));
    store.fail = false;
    EXPECT_TRUE(DailyQuestStore::MarkBoxClaimed(4));
    // Bit n stands for chest n, here 8 + 16 = 24. The first three bits stay clear although 100
    // points reach those chests too: opening a later chest does not open the earlier ones.
    EXPECT_EQ(store.GetInt("dq_box_mask"), (1 << 3) | (1 << 4));
    EXPECT_FALSE(DailyQuestStore::MarkBoxClaimed(5));
    EXPECT_FALSE(DailyQuestStore::MarkBoxClaimed(-1));
}

TEST_F(QuestStoreTest, ClaimablesLightTheRedDotsButChestsDoNot) {
    EXPECT_FALSE(MissionTracker::HasClaimable());
    store.SetInt("dq_day", Today());
    // All chests are within reach and unopened here, yet no red dot may follow from that.
    store.SetInt("dq_gauge", 100);
    EXPECT_FALSE(MissionTracker::HasClaimable());
    // Three washes fill the daily quest but not the weekly one, and they reach no achievement
    // tier, so just one of the three sources lights up.
    MissionTracker::Add(DailyQuestType::Wash, 3);
    EXPECT_TRUE(MissionTracker::HasDailyClaimable());
    EXPECT_FALSE(MissionTracker::HasWeeklyClaimable());
    EXPECT_TRUE(MissionTracker::HasAchievementClaimable() == false);
    EXPECT_TRUE(DailyQuestStore::Claim(DailyQuestType::Wash));
    EXPECT_FALSE(MissionTracker::HasClaimable());
    // No daily report feeds this metric, so the counter is raised directly; 10 is enough for its
    // first tier.
    AchievementStore::Add(AchievementMetric::KeyEarned, 10);
    EXPECT_TRUE(MissionTracker::HasAchievementClaimable());
    EXPECT_TRUE(MissionTracker::HasClaimable());
}

TEST_F(QuestStoreTest, AchievementTiersAreClaimedOneAtATimeInOrder) {
    // One report passes all four thresholds, but each tier still takes a claim of its own. The row
    // stays claimable until the fourth claim.
    AchievementStore::Add(AchievementMetric::Food, 600);  // past tier 4
    for (int tier = 0; tier < 4; ++tier) {
        EXPECT_EQ(AchievementStore::RowStateOf(AchievementMetric::Food), DailyQuestRowState::Claimable)
            << tier;
        EXPECT_TRUE(AchievementStore::ClaimNextTier(AchievementMetric::Food));
    }
    EXPECT_EQ(AchievementStore::ClaimedTiers(AchievementMetric::Food), 4);
    EXPECT_EQ(AchievementStore::RowStateOf(AchievementMetric::Food), DailyQuestRowState::Claimed);
    EXPECT_FALSE(AchievementStore::ClaimNextTier(AchievementMetric::Food));
    // Below its first threshold nothing can be claimed; the escape count comes from its own key.
    EXPECT_FALSE(AchievementStore::ClaimNextTier(AchievementMetric::Escape));
    // The store was already asked for this metric while the count was missing, so the new value is
    // seen only if it is read from the key each time.
    store.SetInt(AchievementStore::kEscapeKey, 3);
    EXPECT_EQ(AchievementStore::Value(AchievementMetric::Escape), 3);
    EXPECT_TRUE(AchievementStore::ClaimNextTier(AchievementMetric::Escape));
    store.fail = true;
    EXPECT_FALSE(AchievementStore::ClaimNextTier(AchievementMetric::Escape));
    store.fail = false;
    // The first tier was claimed before saving broke. The failed second claim must not move the
    // number on, or that tier could never be claimed.
    EXPECT_EQ(AchievementStore::ClaimedTiers(AchievementMetric::Escape), 1);
    EXPECT_TRUE(AchievementStore::ClaimNextTier(AchievementMetric::Escape));
    EXPECT_FALSE(AchievementStore::ClaimNextTier(AchievementMetric::Escape));  // 3 reaches two tiers
}

TEST_F(QuestStoreTest, AchievementCountersSaturateAndIgnoreUnusableAmounts) {
    const double inf = std::numeric_limits<double>::infinity();
    // One NaN or infinity added to the running sum would spoil it for good, so such amounts are
    // dropped before they are added and no key is written.
    for (double bad : {0.0, -5.0, std::nan(""), inf, -inf})
        AchievementStore::Add(AchievementMetric::GoldEarned, bad);
    EXPECT_EQ(AchievementStore::Value(AchievementMetric::GoldEarned), 0);
    EXPECT_FALSE(store.HasKey("ach_v_GoldEarned"));
    AchievementStore::Add(AchievementMetric::GoldEarned, 0.25);
    AchievementStore::Add(AchievementMetric::GoldEarned, 1e300);
    AchievementStore::Add(AchievementMetric::GoldEarned, 1.7e308);
    EXPECT_EQ(AchievementStore::Value(AchievementMetric::GoldEarned),
              std::numeric_limits<std::int64_t>::max());
    // The total is kept as the text of a double and goes far beyond 64 bits. Only the value handed
    // out is cut to the integer range; the stored number has to stay finite to be readable.
    EXPECT_TRUE(std::isfinite(std::stod(store.GetString("ach_v_GoldEarned"))));
    // What another run finds in the store reads back the same; unreadable text counts as 0.
    store.SetString("ach_v_Wash", "12.75");
    store.SetString("ach_v_Shop", "lots");
    // Number parsers such as strtod accept this text and return a NaN, so it needs a check of its
    // own, apart from text that fails to parse.
    store.SetString("ach_v_Ad", "NaN");
    // Drops the values held in memory; without this they could hide the texts just written to the
    // store.
    AchievementStore::Unload();
    EXPECT_EQ(AchievementStore::Value(AchievementMetric::Wash), 12);
    EXPECT_EQ(AchievementStore::Value(AchievementMetric::Shop), 0);
    EXPECT_EQ(AchievementStore::Value(AchievementMetric::Ad), 0);
    // Converting a double outside the target's range to an integer is undefined in C++, so the
    // limits are applied first. 9.3e18 lies just above the 64-bit maximum of about 9.22e18;
    // fractions are cut off, not rounded.
    struct Case {
        double in;
        std::int64_t out;
    } cases[] = {{std::nan(""), 0},
                 {-1, 0},
                 {0.9, 0},
                 {41.99, 41},
                 {9.3e18, std::numeric_limits<std::int64_t>::max()},
                 {inf, std::numeric_limits<std::int64_t>::max()}};
    for (const Case& c : cases) EXPECT_EQ(AchievementCore::Saturate(c.in), c.out) << c.in;
}

TEST_F(QuestStoreTest, GoldEarnedRaisesChangedOnlyWhenATierBecomesReachable) {
    int changed = 0;
    ScopedConnection c = MissionTracker::Changed.Add([&] { ++changed; });
    // The first tier needs 1000. 999 is counted silently; the single coin that completes the tier
    // raises the one notice.
    MissionTracker::AddAchievement(AchievementMetric::GoldEarned, 999);
    EXPECT_EQ(changed, 0);
    MissionTracker::AddAchievement(AchievementMetric::GoldEarned, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(store.GetString("ach_v_GoldEarned"), "1000");
}

}  // namespace
}  // namespace wobble
