#pragma once
// The service's connections run on threads that grow with demand (up to a cap) instead of a fixed pool,
// so connections that are slow to send their request never leave a new client waiting for a free thread.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wobble::service {

class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t max_threads);
    ~ConnectionThreads() override;

    // Runs fn on an idle thread, on a new one while fewer than the cap exist, or else as soon as one frees.
    void enqueue(std::function<void()> fn) override;
    // Runs what is queued, then joins every thread.
    void shutdown() override;

private:
    void Work();

    const std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace wobble::service
