#include "services/NotificationSchedule.h"

#include <gtest/gtest.h>

namespace wobble {
namespace {

namespace ns = notification_schedule;

TEST(NotificationSchedule, HolidayDates) {
    const std::pair<int, CivilDate> easter[] = {{2024, {2024, 3, 31}},
                                                {2025, {2025, 4, 20}},
                                                {2026, {2026, 4, 5}},
                                                {2027, {2027, 3, 28}},
                                                {2038, {2038, 4, 25}}};
    for (const auto& [year, date] : easter) EXPECT_EQ(ns::EasterSunday(year), date) << year;
    EXPECT_EQ(ns::ThanksgivingThursday(2026), (CivilDate{2026, 11, 26}));
    EXPECT_EQ(ns::ThanksgivingThursday(2025), (CivilDate{2025, 11, 27}));
    EXPECT_EQ(ns::Weekday(ns::ThanksgivingThursday(2030)), 4);
    // On the holiday itself the next one is a year away; the day before, it is tomorrow.
    EXPECT_EQ(ns::NextAnnual({2026, 10, 31}, 10, 31), (CivilDate{2027, 10, 31}));
    EXPECT_EQ(ns::NextAnnual({2026, 10, 30}, 10, 31), (CivilDate{2026, 10, 31}));
    EXPECT_EQ(ns::NextAnnual({2026, 12, 31}, 1, 1), (CivilDate{2027, 1, 1}));
    EXPECT_EQ(ns::NextEaster({2026, 4, 5}), (CivilDate{2027, 3, 28}));
    EXPECT_EQ(ns::NextThanksgiving({2026, 11, 27}), (CivilDate{2027, 11, 25}));
}

TEST(NotificationSchedule, DaysUntilAWeekdayAreOneToSeven) {
    EXPECT_EQ(ns::DaysUntil(6, 6), 7);  // on a Saturday the next Saturday is a week away
    EXPECT_EQ(ns::DaysUntil(5, 6), 1);
    EXPECT_EQ(ns::DaysUntil(0, 6), 6);
    EXPECT_EQ(ns::DaysUntil(6, 0), 1);
    EXPECT_EQ(ns::DaysUntil(1, 0), 6);
}

// Central European rules: UTC+1, summer time (UTC+2) from 01:00 UTC on the last Sunday of March to
// 01:00 UTC on the last Sunday of October. In 2026 those are 29 March and 25 October.
int CentralEurope(std::int64_t utc_ms) {
    const std::int64_t spring = ns::LocalToUtcMs({2026, 3, 29}, 3600, [](std::int64_t) { return 0; });
    const std::int64_t autumn = ns::LocalToUtcMs({2026, 10, 25}, 3600, [](std::int64_t) { return 0; });
    return utc_ms >= spring && utc_ms < autumn ? 120 : 60;
}

LocalTime LocalAt(CivilDate d, int h, int m, int offset) {
    const std::int64_t utc =
        ns::LocalToUtcMs(d, h * 3600 + m * 60, [offset](std::int64_t) { return offset; });
    return CivilFromUtcMs(utc, offset);
}

TEST(NotificationSchedule, RemindersKeepTheirWallClockAcrossSummerTime) {
    // Friday 27 March 2026, 18:20 in winter time; the Saturday a week on is in summer time.
    const LocalTime now = LocalAt({2026, 3, 27}, 18, 20, 60);
    const std::int64_t fire = ns::ReminderFireUtcMs(now, 8, &CentralEurope);
    const LocalTime local = CivilFromUtcMs(fire, CentralEurope(fire));
    EXPECT_EQ((CivilDate{local.year, local.month, local.day}), (CivilDate{2026, 4, 4}));
    EXPECT_EQ(local.hour, 17);
    EXPECT_EQ(local.minute, 20);
    // Counted in plain seconds it would have come an hour late.
    EXPECT_EQ(fire, ns::LocalToUtcMs({2026, 4, 4}, 17 * 3600 + 20 * 60, &CentralEurope));
    EXPECT_NE(fire, ns::LocalToUtcMs({2026, 3, 27}, 18 * 3600 + 20 * 60, &CentralEurope) + 8 * 86400000LL -
                        3600000);
}

TEST(NotificationSchedule, AReminderSetJustAfterMidnightFiresOnItsOwnDay) {
    for (int minute : {0, 30, 59}) {
        const LocalTime now = LocalAt({2026, 10, 30}, 0, minute, 540);
        const std::int64_t fire = ns::ReminderFireUtcMs(now, 1, [](std::int64_t) { return 540; });
        const LocalTime local = CivilFromUtcMs(fire, 540);
        EXPECT_EQ((CivilDate{local.year, local.month, local.day}), (CivilDate{2026, 10, 31})) << minute;
        EXPECT_EQ(local.hour * 60 + local.minute, 0) << minute;
    }
    const LocalTime one = LocalAt({2026, 10, 30}, 1, 15, 540);
    const LocalTime local =
        CivilFromUtcMs(ns::ReminderFireUtcMs(one, 1, [](std::int64_t) { return 540; }), 540);
    EXPECT_EQ(local.day, 31);
    EXPECT_EQ(local.hour * 60 + local.minute, 15);
}

TEST(NotificationSchedule, LocalTimesInTheGapsOfSummerTime) {
    // 02:30 on 29 March 2026 does not exist in Central Europe: it reads as 03:30 summer time.
    const std::int64_t gap = ns::LocalToUtcMs({2026, 3, 29}, 2 * 3600 + 1800, &CentralEurope);
    const LocalTime g = CivilFromUtcMs(gap, CentralEurope(gap));
    EXPECT_EQ(g.hour * 60 + g.minute, 3 * 60 + 30);
    // 02:30 on 25 October 2026 happens twice: the first, still in summer time.
    const std::int64_t twice = ns::LocalToUtcMs({2026, 10, 25}, 2 * 3600 + 1800, &CentralEurope);
    EXPECT_EQ(CentralEurope(twice), 120);
}

}  // namespace
}  // namespace wobble
