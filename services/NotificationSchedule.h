#pragma once
// The calendar rules behind the reminders: weekdays, holiday dates, and fire instants worked out as
// local date-times through the zone's rules. Pure functions; the clock and the zone come in.
#include <compare>
#include <cstdint>
#include <functional>

#include "platform/DeviceClock.h"

namespace wobble {

struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;
    auto operator<=>(const CivilDate&) const = default;
};

// The zone's offset in minutes east of UTC at an instant (ms since 1970 UTC).
using ZoneOffsetAt = std::function<int(std::int64_t utc_ms)>;

namespace notification_schedule {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(const CivilDate& date);
CivilDate CivilFromDays(std::int64_t days);
CivilDate AddDays(const CivilDate& date, std::int64_t days);
// 0 = Sunday.
int Weekday(const CivilDate& date);

// Easter Sunday by the anonymous Gregorian algorithm (Meeus/Jones/Butcher).
CivilDate EasterSunday(int year);
// The fourth Thursday of November.
CivilDate ThanksgivingThursday(int year);
// Days from today's weekday to the next target weekday, 1..7 (today itself counts as 7).
int DaysUntil(int today_weekday, int target_weekday);
// The next date strictly after today: this year's when it is still ahead, else next year's.
CivilDate NextAnnual(const CivilDate& today, int month, int day);
CivilDate NextEaster(const CivilDate& today);
CivilDate NextThanksgiving(const CivilDate& today);

// The instant of a local date-time through the zone's rules. A time that a summer-time change skips
// is read as the same moment an hour later; one that occurs twice is its first occurrence.
std::int64_t LocalToUtcMs(const CivilDate& date, int seconds_of_day, const ZoneOffsetAt& offset_at);

// A reminder `days_ahead` days after `now` on the local calendar, one hour earlier than now's wall-clock
// time but never before midnight of that day (so one set at 00:30 fires on its own day), turned into an
// instant through the zone's rules (a summer-time change in between does not move its wall-clock time).
std::int64_t ReminderFireUtcMs(const LocalTime& now, int days_ahead, const ZoneOffsetAt& offset_at);

}  // namespace notification_schedule
}  // namespace wobble
