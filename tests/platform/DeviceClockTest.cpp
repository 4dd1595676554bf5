/*
 * Checks how local time follows the TZ environment variable and how a clock built with a
 * millisecond offset moves both the instant and the local date. The fixture remembers the TZ it
 * found, a test picks its own zone, and teardown restores the old one, because the variable
 * belongs to the whole process and would leak into later tests.
 */
#include "platform/DeviceClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace wobble {
namespace {

// Sets TZ for one test and puts the old value back.
class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // There is no tzset call here, so the expectations hold only if the code under test picks up a
    // changed TZ by itself.
    static void Zone(const char* tz) { setenv("TZ", tz, 1); }
    // Empty means TZ was not set at all, which TearDown restores with unsetenv and not with an
    // empty value.
    std::optional<std::string> saved_;
};

TEST_F(ZoneTest, TheZoneFollowsTzIncludingSummerTimeForTheDateShown) {
    // 2026-01-15 12:00 UTC and 2026-07-15 12:00 UTC.
    constexpr std::int64_t kWinter = 1768478400000, kSummer = 1784116800000;
    // POSIX zone strings count hours west of UTC, so JST-9 lies ahead: 12:00 plus 540 minutes is
    // 21:00. For 3:30 west, 12:00 minus 210 minutes is 08:30, hence hour 8.
    struct Case {
        const char* tz;
        std::int64_t utc_ms;
        int offset_min;
        int hour;
    } cases[] = {
        {"UTC0", kWinter, 0, 12},
        {"JST-9", kWinter, 540, 21},
        {"<-0330>3:30", kWinter, -210, 8},
        {"CET-1CEST,M3.5.0,M10.5.0/3", kWinter, 60, 13},
        {"CET-1CEST,M3.5.0,M10.5.0/3", kSummer, 120, 14},
    };
    for (const auto& c : cases) {
        Zone(c.tz);
        EXPECT_EQ(LocalUtcOffsetMinutes(c.utc_ms), c.offset_min) << c.tz;
        const LocalTime t = CivilFromUtcMs(c.utc_ms, LocalUtcOffsetMinutes(c.utc_ms));
        EXPECT_EQ(t.hour, c.hour) << c.tz;
    }
}

TEST_F(ZoneTest, AnOffsetMovesTheClockAndItsLocalDate) {
    Zone("JST-9");
    SystemClock real;
    constexpr std::int64_t kDay = 86400000;
    SystemClock tomorrow(kDay);
    const std::int64_t now = real.UtcNowMs();
    // The clocks are read one after the other, so the tolerance allows five seconds between the
    // readings.
    EXPECT_NEAR(static_cast<double>(tomorrow.UtcNowMs() - now), kDay, 5000);
    const LocalTime a = real.LocalNow(), b = tomorrow.LocalNow();
    EXPECT_EQ(a.utc_offset_minutes, 540);
    EXPECT_EQ(b.utc_offset_minutes, 540);
    // Adding 7 keeps the remainder positive when the week wraps: from 6 to 0 gives 0 - 6 + 7 = 1.
    EXPECT_EQ((b.weekday - a.weekday + 7) % 7, 1);  // (unless the test straddles midnight in Tokyo)
    // Backwards too: a player who set the date a year back.
    SystemClock last_year(-365 * kDay);
    EXPECT_EQ(last_year.LocalNow().year, CivilFromUtcMs(now - 365 * kDay, 540).year);
}

}  // namespace
}  // namespace wobble
