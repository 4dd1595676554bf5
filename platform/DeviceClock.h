#pragma once
// The device's wall clock, behind an interface so tests and runs can set the time.
#include <cstdint>

namespace wobble {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 = Sunday
    int utc_offset_minutes = 0;
};

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    // Milliseconds since 1970-01-01 UTC.
    virtual std::int64_t UtcNowMs() const = 0;
    // The same instant on the device's local calendar, with its zone offset.
    virtual LocalTime LocalNow() const = 0;
    // The zone's offset (minutes east of UTC) at any instant, by the zone's rules, so a local date-time
    // in the future can be turned into an instant across a summer-time change. A clock without rules
    // answers its present offset.
    virtual int UtcOffsetMinutesAt(std::int64_t utc_ms) const {
        (void)utc_ms;
        return LocalNow().utc_offset_minutes;
    }
};

// The zone offset of the process's local time (TZ) at a UTC instant, in minutes east of UTC.
int LocalUtcOffsetMinutes(std::int64_t utc_ms);

// The machine's clock, moved by offset_ms (a player who changed the date); its zone is the process's
// (TZ), looked up for the moved instant so summer time follows the date shown.
class SystemClock : public DeviceClock {
public:
    explicit SystemClock(std::int64_t offset_ms = 0) : offset_ms_(offset_ms) {}
    std::int64_t UtcNowMs() const override;
    LocalTime LocalNow() const override;
    int UtcOffsetMinutesAt(std::int64_t utc_ms) const override { return LocalUtcOffsetMinutes(utc_ms); }
    std::int64_t OffsetMs() const { return offset_ms_; }

private:
    std::int64_t offset_ms_;
};

// A clock that only moves when told to: tests, and deterministic runs.
class ManualClock : public DeviceClock {
public:
    explicit ManualClock(std::int64_t utc_ms = 0, int utc_offset_minutes = 0)
        : utc_ms_(utc_ms), offset_min_(utc_offset_minutes) {}
    std::int64_t UtcNowMs() const override { return utc_ms_; }
    LocalTime LocalNow() const override;
    int UtcOffsetMinutesAt(std::int64_t) const override { return offset_min_; }
    void SetUtcMs(std::int64_t ms) { utc_ms_ = ms; }
    void AdvanceMs(std::int64_t ms) { utc_ms_ += ms; }
    void SetUtcOffsetMinutes(int m) { offset_min_ = m; }

private:
    std::int64_t utc_ms_;
    int offset_min_;
};

// Breaks a UTC instant plus an offset into calendar fields (proleptic Gregorian).
LocalTime CivilFromUtcMs(std::int64_t utc_ms, int utc_offset_minutes);

}  // namespace wobble
