#include "platform/FrameLoop.h"

#include <algorithm>

namespace wobble {

void FrameLoop::Step(double real_dt_sec) {
    if (real_dt_sec < 0) real_dt_sec = 0;
    realtime_ += real_dt_sec;
    if (paused_) return;
    ++frames_;
    unscaled_delta_ = static_cast<float>(real_dt_sec);
    delta_ = unscaled_delta_ * scale_;
    unscaled_time_ += real_dt_sec;
    time_ += real_dt_sec * scale_;
    on_update_.Invoke(delta_);
    RunTimers();
}

TimerId FrameLoop::Delay(double delay_sec, std::function<void()> fn, TimeKind kind,
                         std::function<bool()> alive) {
    const TimerId id = next_id_++;
    timers_.push_back(
        Timer{id, Now(kind) + std::max(0.0, delay_sec), 0.0, kind, std::move(fn), std::move(alive)});
    return id;
}

TimerId FrameLoop::Repeat(double first_delay_sec, double interval_sec, std::function<void()> fn,
                          TimeKind kind, std::function<bool()> alive) {
    const TimerId id = next_id_++;
    // A zero interval would spin forever inside one frame.
    const double interval = std::max(interval_sec, 1e-3);
    timers_.push_back(Timer{id, Now(kind) + std::max(0.0, first_delay_sec), interval, kind, std::move(fn),
                            std::move(alive)});
    return id;
}

void FrameLoop::Cancel(TimerId id) {
    for (auto& t : timers_)
        if (t.id == id) t.cancelled = true;
}

bool FrameLoop::Reschedule(TimerId id, double delay_sec) {
    for (auto& t : timers_) {
        if (t.id != id || t.cancelled) continue;
        t.due = Now(t.kind) + std::max(0.0, delay_sec);
        return true;
    }
    return false;
}

bool FrameLoop::IsPending(TimerId id) const {
    for (const auto& t : timers_)
        if (t.id == id) return !t.cancelled;
    return false;
}

void FrameLoop::RunTimers() {
    // Timers added while running wait for the next pass; the vector may grow, so index, don't iterate.
    const std::size_t count = timers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        while (!timers_[i].cancelled && timers_[i].due <= Now(timers_[i].kind)) {
            if (timers_[i].alive && !timers_[i].alive()) {
                timers_[i].cancelled = true;  // what it belonged to is gone
                break;
            }
            const bool repeats = timers_[i].interval > 0;
            if (repeats) {
                timers_[i].due += timers_[i].interval;
            } else {
                timers_[i].cancelled = true;  // one-shot: done once it runs
            }
            // Moved out while it runs: the callback may schedule timers and reallocate the vector. New
            // timers go at the end, so index i is still this one afterwards.
            std::function<void()> fn = std::move(timers_[i].fn);
            if (fn) fn();
            if (repeats) timers_[i].fn = std::move(fn);
        }
    }
    std::erase_if(timers_, [](const Timer& t) { return t.cancelled; });
}

void FrameLoop::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    OnApplicationPause.Invoke(paused);
}

void FrameLoop::SetFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    OnApplicationFocus.Invoke(focused);
}

}  // namespace wobble
