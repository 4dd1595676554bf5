/*
 * Ties frame loop timers to a node by giving the loop a check that the owner's handle still
 * resolves.
 */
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
    // The check holds the handle, not a node pointer, so it can still be asked after the node is
    // destroyed.
    return Services::Loop().Delay(delay_sec, std::move(fn), kind, [owner] { return owner.Get() != nullptr; });
}

TimerId NodeTimers::Every(NodeHandle owner, double interval_sec, std::function<void()> fn, TimeKind kind) {
    if (Missing(owner, "Every")) return 0;
    // The interval is passed twice: as the first wait and as the period.
    return Services::Loop().Repeat(interval_sec, interval_sec, std::move(fn), kind,
                                   [owner] { return owner.Get() != nullptr; });
}

void NodeTimers::Cancel(TimerId id) {
    if (id != 0) Services::Loop().Cancel(id);
}

}  // namespace wobble
