#pragma once
// The phone SDKs answer on their own threads (Android's UI thread, iOS's main queue, billing and ad
// workers). Their answers are posted here and run on the game's thread once a frame, so game code never
// sees another thread.
#include <functional>
#include <mutex>
#include <vector>

namespace wobble {

class MainThreadQueue {
public:
    // Any thread: fn runs in the next Drain() on the game's thread.
    static void Post(std::function<void()> fn);
    // The game's thread, once a frame: runs what was posted before the call, in order. What those
    // posts post in turn waits for the next frame.
    static void Drain();

private:
    static std::mutex mutex_;
    static std::vector<std::function<void()>> pending_;
};

}  // namespace wobble
