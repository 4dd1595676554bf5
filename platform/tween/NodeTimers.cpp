#include "platform/tween/NodeTimers.h"

#include <memory>
#include <utility>

#include "platform/Log.h"
#include "platform/Services.h"

namespace wobble {

namespace {
bool Missing(const NodeHandle& owner, const char* what) {
    if (!(owner == NodeHandle{})) return false;
    Log::Warn("timer", std::string(what) + " without an owner node; not scheduled");
    return true;
}
}  // namespace

TimerId NodeTimers::After(NodeHandle owner, double delay_sec, std::function<void()> fn, TimeKind kind) {
    if (Missing(owner, "After")) return 0;
    return Services::Loop().Delay(
        delay_sec,
        [owner, fn = std::move(fn)] {
            if (owner.Get() && fn) fn();
        },
        kind);
}

TimerId NodeTimers::Every(NodeHandle owner, double interval_sec, std::function<void()> fn, TimeKind kind) {
    if (Missing(owner, "Every")) return 0;
    FrameLoop& loop = Services::Loop();
    // The timer learns its own id only after Repeat returns; it cannot run before then.
    auto id = std::make_shared<TimerId>(0);
    *id = loop.Repeat(
        interval_sec, interval_sec,
        [owner, id, l = &loop, fn = std::move(fn)] {
            if (!owner.Get()) {
                l->Cancel(*id);  // the loop owns this closure, so it is alive while it runs
                return;
            }
            if (fn) fn();
        },
        kind);
    return *id;
}

void NodeTimers::Cancel(TimerId id) {
    if (id != 0) Services::Loop().Cancel(id);
}

}  // namespace wobble
