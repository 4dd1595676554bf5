#pragma once
// The game clock: a server time stamp kept running by a once-a-second tick, persisted so that moving
// the device clock back does not move the game clock back while the server cannot be reached: a failed
// fetch before any success runs the clock from the later of the game time and the device clock.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/HttpClient.h"

namespace wobble {

class TimeSync {
public:
    // First call: loads the saved base, starts the tick and a fetch. Later calls raise OnComplete.
    static void Init();
    // Milliseconds since 1970 UTC: the base plus the ticked time, or the device clock without a base.
    static double GetTime();
    // Whether a server stamp arrived in this run.
    static bool IsEnable() { return isEnable; }
    // Calls func now when a stamp arrived already, else once at the next OnComplete.
    static void InitEvent(std::function<void()> func);
    // Starts a fetch unless one is in flight.
    static void Load();
    // Forgets all state and stops the tick (used when the platform is replaced, e.g. between tests).
    static void Shutdown();

    static Event<> OnComplete;

    static double time_server;
    static double time_;
    static bool loading;
    static bool isEnable;
    static int count_retry;
    static bool inited;

    static constexpr const char* kPrefsKey = "TimeSync.time_server";
    static constexpr const char* kPath = "/server/timestamp.php";
    // How long a fetch may take before it counts as failed.
    static long timeout_ms;
    // Stamps outside [2020-01-01, device clock + 5 years] are garbage, not time.
    static constexpr double kEarliestSaneMs = 1577836800000.0;
    static constexpr double kMaxAheadMs = 5.0 * 366 * 86400000.0;

    // Reads a time answer; a usable stamp or nothing.
    static std::optional<double> ParseStamp(const std::string& body, double device_now_ms);

private:
    static void Fetch();
    static void OnFetched(const HttpResponse& response);
    static void OnError(const std::string& why);
    static void OnTimer();
    static void StartTick();
    static void StopTick();
    static void OnApplicationPause(bool paused);
};

// Day and week numbers on the UTC calendar, for daily and weekly resets.
struct UtcKey {
    // Days since 1970-01-01, boundary at 00:00 UTC.
    static int DayKey(double ms);
    // Weeks that begin on Monday 00:00 UTC; 1970-01-05 starts week 1.
    static int WeekKey(double ms);
    static int TodayDayKey() { return DayKey(TimeSync::GetTime()); }
    static int ThisWeekKey() { return WeekKey(TimeSync::GetTime()); }
};

}  // namespace wobble
