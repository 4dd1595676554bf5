#pragma once
// Timers that belong to a node: they run only while their owner is alive and quietly stop once it is
// destroyed, so a callback never reaches a node that is gone.
#include <functional>

#include "platform/FrameLoop.h"
#include "platform/scene/Node.h"

namespace wobble {

class NodeTimers {
public:
    // Runs fn once after delay_sec on Services::Loop(), if the owner is still alive then. An empty owner
    // logs a warning and schedules nothing (the id is 0).
    static TimerId After(NodeHandle owner, double delay_sec, std::function<void()> fn,
                         TimeKind kind = TimeKind::Scaled);
    // Runs fn every interval_sec, first after one interval; a long frame runs it once per interval missed.
    // Before each run it checks its owner (and its cancel flag), and cancels itself once the owner is gone.
    static TimerId Every(NodeHandle owner, double interval_sec, std::function<void()> fn,
                         TimeKind kind = TimeKind::Scaled);
    // Stops a timer from either call; unknown or finished ids are ignored.
    static void Cancel(TimerId id);
};

}  // namespace wobble
