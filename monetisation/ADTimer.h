#pragma once
// The spacing of interstitials: after one closed, the next placement waits more than a minute of UTC
// time. Not saved: every run starts with none recorded.
#include <cstdint>

namespace wobble {

class ADTimer {
public:
    static constexpr double kDelayMs = 60000;

    // No interstitial closed in this run yet, or strictly more than a minute passed since UpdateTime.
    // A device clock moved back before that time restarts the minute from now.
    static bool IsReady();
    // Records now as the last interstitial close; placements pass it as their closed callback.
    static void UpdateTime();
    // Forgets the last close (tests).
    static void Reset();

private:
    static double lastTime;  // UTC ms, 0 = none
};

}  // namespace wobble
