/*
 * Keeps a game clock as a base stamp (time_server) plus the milliseconds ticked since (time_).
 * Init reads the base saved by an earlier run, starts the tick and asks the server. OnFetched
 * replaces the base; OnError, until a stamp has arrived, rebuilds it from the game time and the
 * device clock. A pause stops the tick, and a resume restarts it with a new fetch. UtcKey turns
 * such a time into day and week numbers.
 */
#include "economy/TimeSync.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/TextNumbers.h"

namespace wobble {

Event<> TimeSync::OnComplete;
double TimeSync::time_server = 0;
double TimeSync::time_ = 0;
bool TimeSync::loading = false;
bool TimeSync::isEnable = false;
int TimeSync::count_retry = 0;
bool TimeSync::inited = false;
long TimeSync::timeout_ms = 10000;

namespace {
struct Runtime {
    TimerId tick = 0;
    TimerId retry = 0;
    HttpRequestId request = 0;
    ScopedConnection pause;
};
Runtime& R() {
    static Runtime r;
    return r;
}
double DeviceNowMs() {
    return static_cast<double>(Services::Clock().UtcNowMs());
}
}  // namespace

void TimeSync::Init() {
    if (inited) {
        OnComplete.Invoke();
        return;
    }
    inited = true;
    const std::string saved = Services::Prefs().GetString(kPrefsKey, "");
    if (!saved.empty()) {
        auto value = ParseDouble(saved);
        if (value && std::isfinite(*value) && *value > 0) {
            time_server = *value;
            time_ = 0;
        } else {
            Log::Warn("time", "saved game time \"" + saved + "\" is unreadable; using the device clock");
        }
    }
    R().pause = Services::Loop().OnApplicationPause.Add([](bool paused) { OnApplicationPause(paused); });
    StartTick();
    Load();
}

double TimeSync::GetTime() {
    if (time_server == 0) return DeviceNowMs();
    return time_server + time_;
}

void TimeSync::InitEvent(std::function<void()> func) {
    if (!func) return;
    if (isEnable) {
        func();
        return;
    }
    // The callback has to disconnect itself, but its connection exists only once Add has returned,
    // so both share it through a pointer. It disconnects before func runs, so an OnComplete raised
    // from within func does not call func again.
    auto connection = std::make_shared<Connection>();
    *connection = OnComplete.Add([connection, func = std::move(func)] {
        connection->Disconnect();
        func();
    });
}

void TimeSync::Load() {
    Fetch();
}

void TimeSync::Fetch() {
    if (loading) return;
    loading = true;
    HttpRequest request;
    request.url =
        Services::Settings().service_url + kPath + "?dummy=" + std::to_string(Services::Clock().UtcNowMs());
    request.timeout_ms = timeout_ms;
    request.max_body_bytes = 64 * 1024;
    R().request = Services::Http().Get(request, [](const HttpResponse& response) {
        R().request = 0;
        OnFetched(response);
    });
}

std::optional<double> TimeSync::ParseStamp(const std::string& body, double device_now_ms) {
    const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) return std::nullopt;
    auto result = json.find("Result");
    if (result == json.end() || !result->is_object()) return std::nullopt;
    auto stamp = result->find("Timestamp");
    if (stamp == result->end() || !stamp->is_number()) return std::nullopt;
    const double ms = stamp->get<double>();
    if (!std::isfinite(ms) || ms <= 0) return std::nullopt;
    // Taking the later start keeps the window open when the device clock stands before 2020;
    // otherwise the upper bound could fall below the lower one. The allowance is 5 * 366 = 1830
    // days.
    const double latest = std::max(device_now_ms, kEarliestSaneMs) + kMaxAheadMs;
    if (ms < kEarliestSaneMs || ms > latest) return std::nullopt;
    return ms;
}

void TimeSync::OnFetched(const HttpResponse& response) {
    if (!response.ok) {
        OnError(response.error.empty() ? "request failed" : response.error);
        return;
    }
    auto stamp = ParseStamp(response.body, DeviceNowMs());
    if (!stamp) {
        OnError("the answer holds no usable time stamp");
        return;
    }
    loading = false;
    isEnable = true;
    count_retry = 0;
    time_server = *stamp;
    time_ = 0;
    OnComplete.Invoke();
}

void TimeSync::OnError(const std::string& why) {
    loading = false;
    if (!isEnable) {
        // Offline, the game clock never runs back: moving the device clock back must not replay a
        // cooldown or a day, moving it forward still counts until a server answer corrects it.
        time_server = std::max(GetTime(), DeviceNowMs());
        time_ = 0;
    }
    ++count_retry;
    Log::Warn("time", "server time fetch failed (" + why + "), attempt " + std::to_string(count_retry));
    // The first failure in a row retries after 1 second, the second after 2. From the third on no
    // timer is set, and the next try comes from Load or a resume. A good stamp sets the count back
    // to 0.
    if (count_retry == 1 || count_retry == 2) {
        Services::Loop().Cancel(R().retry);
        R().retry = Services::Loop().Delay(count_retry * 1.0, [] {
            R().retry = 0;
            Fetch();
        });
    }
}

void TimeSync::OnTimer() {
    time_ += 1000;
    // Adding 1000 keeps time_ a whole number, so the test is exact and holds on each tenth tick
    // after a new base: at 10000, 20000 and so on. The full time is saved, to serve as the next
    // run's base.
    if (std::fmod(time_, 10000.0) == 0) {
        Services::Prefs().SetString(kPrefsKey, DoubleToRoundTrip(GetTime()));
        Services::Prefs().Flush();
    }
}

void TimeSync::StartTick() {
    // A second repeating timer would add 2000 ms per second, so a pending tick is kept.
    if (R().tick != 0 && Services::Loop().IsPending(R().tick)) return;
    R().tick = Services::Loop().Repeat(1.0, 1.0, [] { OnTimer(); });
}

void TimeSync::StopTick() {
    Services::Loop().Cancel(R().tick);
    R().tick = 0;
}

void TimeSync::OnApplicationPause(bool paused) {
    if (!inited) return;
    if (paused) {
        StopTick();
        return;
    }
    StartTick();
    Fetch();
}

void TimeSync::Shutdown() {
    StopTick();
    Services::Loop().Cancel(R().retry);
    if (R().request) Services::Http().Cancel(R().request);
    // Comes after the cancels, since it forgets the ids they need.
    R() = Runtime{};
    OnComplete.Clear();
    time_server = 0;
    time_ = 0;
    loading = false;
    isEnable = false;
    count_retry = 0;
    inited = false;
}

namespace {
// Whole days since 1970 in 64 bits; out-of-range inputs are pinned so the cast stays defined.
std::int64_t DaysSinceEpoch(double ms) {
    // Floor, not a cast, so that -1 ms falls on day -1 and not on day 0.
    const double days = std::floor(ms / 86400000.0);
    constexpr double kLimit = 9.0e15;
    return static_cast<std::int64_t>(std::clamp(days, -kLimit, kLimit));
}
int ClampToInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

int UtcKey::DayKey(double ms) {
    if (!std::isfinite(ms)) return 0;
    return ClampToInt(DaysSinceEpoch(ms));
}

int UtcKey::WeekKey(double ms) {
    if (!std::isfinite(ms)) return 0;
    // Day 0 is a Thursday, so adding 3 puts the week boundary on Monday: day 4 gives 7 / 7 = 1.
    const std::int64_t shifted = DaysSinceEpoch(ms) + 3;
    // Integer division cuts toward zero, so negative values are rounded down by hand: day -4, a
    // Sunday, shifts to -1 and gives -((1 + 6) / 7) = -1, not 0.
    const std::int64_t week = shifted >= 0 ? shifted / 7 : -((-shifted + 6) / 7);
    return ClampToInt(week);
}

}  // namespace wobble
