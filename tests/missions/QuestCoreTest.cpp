// The pure quest rules: times left in a period and their texts, row states, the gauge's fill.
#include "missions/QuestCore.h"

#include <gtest/gtest.h>

#include <optional>

#include "missions/MissionTracker.h"
#include "missions/PopupDailyQuest.h"

namespace wobble {
namespace {

// Input below zero is held at zero. 18423 s is 5 h (18000) plus 423 s, which is 7 min 3 s: the
// refresh text drops the seconds once there is a full hour, "5h 7m", while the remaining text
// keeps all three fields. Hours are not folded into days, so 360000 s reads as 100 h.
TEST(QuestCore, RefreshAndRemainingTexts) {
    struct Case {
        std::int64_t seconds;
        const char* refresh;
        const char* remaining;
    } cases[] = {
        {-5, "0m 0s", "00:00:00"},   {59, "0m 59s", "00:00:59"},   {3599, "59m 59s", "00:59:59"},
        {3600, "1h 0m", "01:00:00"}, {18423, "5h 7m", "05:07:03"}, {360000, "100h 0m", "100:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DailyQuestCore::FormatRefresh(c.seconds), c.refresh) << c.seconds;
        EXPECT_EQ(DailyQuestCore::FormatRemaining(c.seconds), c.remaining) << c.seconds;
    }
}

TEST(QuestCore, SecondsLeftInTheDayAndTheWeekRoundUp) {
    const double wednesday_noon = 1767787200000.0;  // 2026-01-07 12:00:00 UTC
    EXPECT_EQ(DailyQuestCore::SecondsUntilNextUtcDay(wednesday_noon), 12 * 3600);
    // One millisecond past noon leaves 43199.999 s, which must round up to 43200; rounding down
    // would show zero during the last second of a period that is still running.
    EXPECT_EQ(DailyQuestCore::SecondsUntilNextUtcDay(wednesday_noon + 1), 12 * 3600);
    // Twelve hours to Thursday's midnight, then four full days up to Monday: 108 h.
    EXPECT_EQ(WeeklyQuestCore::SecondsUntilNextUtcWeek(wednesday_noon), (4 * 24 + 12) * 3600);
}

TEST(QuestCore, RowStatesAndTheirOrder) {
    EXPECT_EQ(DailyQuestCore::RowStateOf(3, 3, false), DailyQuestRowState::Claimable);
    EXPECT_EQ(DailyQuestCore::RowStateOf(2, 3, false), DailyQuestRowState::InProgress);
    EXPECT_EQ(DailyQuestCore::RowStateOf(3, 3, true), DailyQuestRowState::Claimed);
    // The first argument is the tiers reached, the second the tiers claimed. More reached than
    // claimed is claimable; equal numbers mean in progress, except at four, the last tier, where
    // the row is done.
    EXPECT_EQ(AchievementCore::RowStateOf(4, 3), DailyQuestRowState::Claimable);
    EXPECT_EQ(AchievementCore::RowStateOf(2, 2), DailyQuestRowState::InProgress);
    EXPECT_EQ(AchievementCore::RowStateOf(4, 4), DailyQuestRowState::Claimed);
    EXPECT_EQ(AchievementCore::ReachedTiers(120, AchievementDefine::Thresholds(AchievementMetric::BestScore)),
              2);
    EXPECT_EQ(
        AchievementCore::ReachedTiers(9, AchievementDefine::Thresholds(static_cast<AchievementMetric>(42))),
        0);
    // 2147483000 + 2000 would be 2147485000, more than an int holds, so the count has to stop at
    // the limit instead of overflowing.
    EXPECT_EQ(DailyQuestCore::AddCount(2147483000, 2147483647, 2000), 2147483647);
}

TEST(QuestCore, EachDailyReportFeedsItsWeeklyCounterAndAchievementAndLeadsToItsPlace) {
    using D = DailyQuestType;
    using W = WeeklyQuestType;
    using M = AchievementMetric;
    using Q = QuestDest;
    struct Case {
        D daily;
        std::optional<W> weekly;
        std::optional<M> metric;
        Q dest;
    } cases[] = {
        {D::Login, W::Login, std::nullopt, Q::None},
        {D::Food, W::Food, M::Food, Q::Food},
        {D::Wash, W::Wash, M::Wash, Q::Wash},
        {D::Shop, W::Shop, M::Shop, Q::Shop},
        {D::Ad, W::Ad, M::Ad, Q::Shop},
        {D::InApp, W::InApp, std::nullopt, Q::Shop},
        {D::Attend, W::Attend, std::nullopt, Q::Attend},
        {D::Fever, W::Fever, M::Fever, Q::Fever},
        {D::BallScore, std::nullopt, std::nullopt, Q::Ball},
        {D::CanNormal, W::CanNormal, M::CanNormal, Q::Cycle},
        {D::CanPremium, W::CanPremium, M::CanPremium, Q::Cycle},
        {static_cast<D>(11), std::nullopt, std::nullopt, Q::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.daily));
        // The out-parameters have a meaning only when the lookup returns true, so they are
        // compared only for rows that expect a counterpart.
        W weekly{};
        M metric{};
        EXPECT_EQ(WeeklyQuestDefine::TryFromDaily(c.daily, weekly), c.weekly.has_value());
        if (c.weekly) {
            EXPECT_EQ(weekly, *c.weekly);
        }
        EXPECT_EQ(MissionTracker::TryAchievementFromDaily(c.daily, metric), c.metric.has_value());
        if (c.metric) {
            EXPECT_EQ(metric, *c.metric);
        }
        EXPECT_EQ(DailyQuestDefine::DestOf(c.daily), c.dest);
    }
    EXPECT_EQ(WeeklyQuestDefine::DestOf(W::Upgrade), Q::Upgrade);
    EXPECT_EQ(WeeklyQuestDefine::DestOf(W::Login), Q::None);
    EXPECT_EQ(AchievementDefine::DestOf(M::BestScore), Q::Ball);
    EXPECT_EQ(AchievementDefine::DestOf(M::KeyEarned), Q::None);
    EXPECT_STREQ(NameOf(W::Fever), "Fever");
    // EXPECT_STREQ tells a null pointer from an empty text, so an unknown value has to yield a
    // real empty string.
    EXPECT_STREQ(NameOf(static_cast<M>(13)), "");
}

// The chests stand 20 points apart and the fill is linear between neighbours: 90 points lie
// halfway between the chests at 400 and 500, hence 450. Points below 0 or above 100 stop at the
// ends.
TEST(QuestCore, TheGaugeFillsBetweenItsChests) {
    const std::array<float, 5> xs{100, 200, 300, 400, 500};
    struct Case {
        int points;
        float width;
    } cases[] = {{0, 0}, {-3, 0}, {10, 50}, {20, 100}, {50, 250}, {90, 450}, {100, 500}, {130, 500}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PopupDailyQuest::GaugeFillWidth(c.points, 0, xs), c.width) << c.points;
    // Measured from the bar's own left edge.
    EXPECT_FLOAT_EQ(PopupDailyQuest::GaugeFillWidth(50, -50, {-10, 30, 70, 110, 150}), 100);
}

}  // namespace
}  // namespace wobble
