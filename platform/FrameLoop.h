#pragma once
// The per-frame heartbeat: frame times, per-frame callbacks, timers, and pause and focus notices.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Event.h"

namespace wobble {

enum class TimeKind { Scaled, Unscaled };
using TimerId = std::uint64_t;

class FrameLoop {
public:
    // Advances one frame by real_dt_sec of wall time: updates first, then due timers.
    // Does nothing while paused (only real time moves on).
    void Step(double real_dt_sec);

    float DeltaTime() const { return delta_; }
    float UnscaledDeltaTime() const { return unscaled_delta_; }
    double Time() const { return time_; }
    double UnscaledTime() const { return unscaled_time_; }
    double RealtimeSinceStartup() const { return realtime_; }
    std::int64_t FrameCount() const { return frames_; }
    float TimeScale() const { return scale_; }
    void SetTimeScale(float scale) { scale_ = scale < 0 ? 0 : scale; }

    // Called every frame with the scaled frame time in seconds, in subscription order.
    Connection AddUpdate(std::function<void(float dt_sec)> fn) { return on_update_.Add(std::move(fn)); }

    // Runs fn once after delay_sec. A zero delay runs in the next timer pass. With `alive`, the timer is
    // cancelled instead of run once alive() is false (a timer that belongs to something that may go).
    TimerId Delay(double delay_sec, std::function<void()> fn, TimeKind kind = TimeKind::Scaled,
                  std::function<bool()> alive = nullptr);
    // Runs fn after first_delay_sec and then every interval_sec; a long frame runs it once per interval
    // missed. `alive` as for Delay.
    TimerId Repeat(double first_delay_sec, double interval_sec, std::function<void()> fn,
                   TimeKind kind = TimeKind::Scaled, std::function<bool()> alive = nullptr);
    void Cancel(TimerId id);
    // Moves a pending timer's next run to delay_sec from now, keeping its callback (no allocation);
    // false when it is not pending.
    bool Reschedule(TimerId id, double delay_sec);
    bool IsPending(TimerId id) const;

    // Background and foreground (true = paused); notices go out only on a change.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    void SetFocused(bool focused);
    Event<bool> OnApplicationPause;
    Event<bool> OnApplicationFocus;

private:
    struct Timer {
        TimerId id;
        double due;
        double interval;  // 0 = once
        TimeKind kind;
        std::function<void()> fn;
        std::function<bool()> alive;
        bool cancelled = false;
    };
    double Now(TimeKind kind) const { return kind == TimeKind::Scaled ? time_ : unscaled_time_; }
    void RunTimers();

    Event<float> on_update_;
    std::vector<Timer> timers_;
    TimerId next_id_ = 1;
    float delta_ = 0, unscaled_delta_ = 0, scale_ = 1;
    double time_ = 0, unscaled_time_ = 0, realtime_ = 0;
    std::int64_t frames_ = 0;
    bool paused_ = false, focused_ = true;
};

}  // namespace wobble
