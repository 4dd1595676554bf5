/*
 * Turns UTC milliseconds into local calendar fields by integer arithmetic. Both clocks end in
 * CivilFromUtcMs; SystemClock first asks the C library for the zone offset at that same instant,
 * reading the time once so date and offset agree.
 */
#include "platform/DeviceClock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace wobble {

namespace {
// Rounds down where plain division rounds towards zero: -1 ms becomes second -1, which is 23:59:59
// on 31 December 1969.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
}  // namespace

LocalTime CivilFromUtcMs(std::int64_t utc_ms, int utc_offset_minutes) {
    const std::int64_t local_s = FloorDiv(utc_ms, 1000) + std::int64_t{utc_offset_minutes} * 60;
    const std::int64_t days = FloorDiv(local_s, 86400);
    const std::int64_t secs = local_s - days * 86400;
    // Howard Hinnant's civil_from_days.
    const std::int64_t z = days + 719468;
    // Years here start in March, so a leap day comes last. Day 0 gives era 4, yoe 369, doy 306 and
    // mp 10, hence 1 January; January and February then add one to the year: 369 + 1600 + 1 =
    // 1970.
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    LocalTime t;
    t.year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs % 3600 / 60);
    t.second = static_cast<int>(secs % 60);
    t.weekday = static_cast<int>(FloorDiv(days + 4, 7) * -7 + days + 4);  // 1970-01-01 was a Thursday
    t.utc_offset_minutes = utc_offset_minutes;
    return t;
}

std::int64_t SystemClock::UtcNowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offset_ms_;
}

namespace {
// tzset re-reads TZ, so a zone set after start (tests) is honoured too. It copies the zone's name with
// every call, so it runs only when TZ changed, and once a minute for a change of the system's zone.
void RefreshZone(std::int64_t utc_ms) {
    static std::mutex mutex;
    static std::string last_tz;
    static bool had_tz = false;
    static std::int64_t last_minute = -1;
    const std::lock_guard lock(mutex);
    const char* tz = std::getenv("TZ");
    const std::int64_t minute = FloorDiv(utc_ms, 60000);
    // The minute is that of the instant asked about, so switching between distant dates re-reads
    // the zone each time, as do instants before 1970.
    if (last_minute >= 0 && minute == last_minute && (tz != nullptr) == had_tz && (!tz || last_tz == tz))
        return;
    had_tz = tz != nullptr;
    if (tz) last_tz = tz;
    last_minute = minute;
    tzset();
}
}  // namespace

int LocalUtcOffsetMinutes(std::int64_t utc_ms) {
    RefreshZone(utc_ms);
    std::time_t secs = static_cast<std::time_t>(FloorDiv(utc_ms, 1000));
    std::tm local{};
    // localtime_r need not re-read TZ itself, hence RefreshZone first. A failed conversion counts
    // as UTC.
    if (!localtime_r(&secs, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

LocalTime SystemClock::LocalNow() const {
    const std::int64_t ms = UtcNowMs();
    return CivilFromUtcMs(ms, LocalUtcOffsetMinutes(ms));
}

LocalTime ManualClock::LocalNow() const {
    return CivilFromUtcMs(utc_ms_, offset_min_);
}

}  // namespace wobble
