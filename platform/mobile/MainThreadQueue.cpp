/*
 * Collects callbacks under a lock and runs them in posting order, one batch per Drain.
 */
#include "platform/mobile/MainThreadQueue.h"

namespace wobble {

std::mutex MainThreadQueue::mutex_;
std::vector<std::function<void()>> MainThreadQueue::pending_;

void MainThreadQueue::Post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(fn));
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the batch out lets callbacks run unlocked, so one may call Post without
        // deadlocking.
        batch.swap(pending_);
    }
    for (auto& fn : batch) fn();
}

}  // namespace wobble
