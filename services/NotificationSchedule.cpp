/*
 * Turns "so many days from now" into a UTC instant and finds the next dates of holidays. Dates are
 * converted to day numbers counted from 1970, so adding days and finding weekdays become integer
 * arithmetic. ReminderFireUtcMs joins the parts: it moves the date, picks the time of day and lets
 * LocalToUtcMs apply the zone.
 */
#include "services/NotificationSchedule.h"

#include <algorithm>

namespace wobble::notification_schedule {

namespace {
constexpr std::int64_t kDayMs = 86400000;

// C++ division rounds towards zero; days before 1970 need rounding down, so -1 over 7 must give
// -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
}  // namespace

std::int64_t DaysFromCivil(const CivilDate& date) {
    // Howard Hinnant's days_from_civil.
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    // Years are counted from March, which puts the leap day last. For 1970-01-01 y is 1969, era 4
    // and doe 135080: 584388 + 135080 - 719468 = 0.
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = date.month > 2 ? date.month - 3 : date.month + 9;
    const std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t days) {
    const LocalTime t = CivilFromUtcMs(days * kDayMs, 0);
    return {t.year, t.month, t.day};
}

CivilDate AddDays(const CivilDate& date, std::int64_t days) {
    return CivilFromDays(DaysFromCivil(date) + days);
}

// The remainder of day number + 4 by 7, never negative: day 0 was a Thursday (4), and day -5 gives
// 7 - 1 = 6, a Saturday.
int Weekday(const CivilDate& date) {
    return static_cast<int>(FloorDiv(DaysFromCivil(date) + 4, 7) * -7 + DaysFromCivil(date) + 4);
}

CivilDate EasterSunday(int year) {
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4, f = (b + 8) / 25;
    const int g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    return {year, n / 31, n % 31 + 1};
}

// For 2024, November 1 is a Friday (5): (11 - 5) % 7 + 21 = 27 days later is the 28th.
CivilDate ThanksgivingThursday(int year) {
    const CivilDate first{year, 11, 1};
    return AddDays(first, (11 - Weekday(first)) % 7 + 21);
}

int DaysUntil(int today_weekday, int target_weekday) {
    const int d = ((target_weekday - today_weekday) % 7 + 7) % 7;
    return d == 0 ? 7 : d;
}

CivilDate NextAnnual(const CivilDate& today, int month, int day) {
    const CivilDate this_year{today.year, month, day};
    return this_year > today ? this_year : CivilDate{today.year + 1, month, day};
}

CivilDate NextEaster(const CivilDate& today) {
    const CivilDate this_year = EasterSunday(today.year);
    return this_year > today ? this_year : EasterSunday(today.year + 1);
}

CivilDate NextThanksgiving(const CivilDate& today) {
    const CivilDate this_year = ThanksgivingThursday(today.year);
    return this_year > today ? this_year : ThanksgivingThursday(today.year + 1);
}

std::int64_t LocalToUtcMs(const CivilDate& date, int seconds_of_day, const ZoneOffsetAt& offset_at) {
    const std::int64_t wall = DaysFromCivil(date) * kDayMs + std::int64_t{seconds_of_day} * 1000;
    // The zone's offsets a day either side hold every offset this wall time can have.
    const int before = offset_at(wall - kDayMs), after = offset_at(wall + kDayMs);
    std::int64_t best = 0;
    bool found = false;
    for (int offset : {before, after, offset_at(wall - std::int64_t{before} * 60000)}) {
        const std::int64_t candidate = wall - std::int64_t{offset} * 60000;
        // A candidate counts only if the zone really has that offset at that instant. With -300
        // changing to -240, a skipped 02:30 fails for both and falls through to the last return,
        // which gives 03:30 local.
        if (offset_at(candidate) != offset) continue;
        if (!found || candidate < best) best = candidate;
        found = true;
    }
    // In a gap the clock jumps forward: the offset before the change puts it just past the jump.
    return found ? best : wall - std::int64_t{before} * 60000;
}

std::int64_t ReminderFireUtcMs(const LocalTime& now, int days_ahead, const ZoneOffsetAt& offset_at) {
    const CivilDate target = AddDays({now.year, now.month, now.day}, days_ahead);
    // Set at 14:20 it fires at 13:20; the floor at 0 keeps an early hour from slipping into the
    // previous day.
    const int seconds = std::max(0, now.hour * 3600 + now.minute * 60 + now.second - 3600);
    return LocalToUtcMs(target, seconds, offset_at);
}

}  // namespace wobble::notification_schedule
