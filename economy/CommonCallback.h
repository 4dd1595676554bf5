#pragma once
// Shared timed waits for screen code, so a screen that waits the same second every frame reuses one
// wait instead of making a new one each time. Main thread only, like the frame loop.
#include <functional>

#include "platform/FrameLoop.h"

namespace wobble {

// How long to wait and on which clock (scaled game time or unscaled real time).
struct WaitForSeconds {
    float seconds;
    TimeKind kind;
};

class CommonCallback {
public:
    // The one cached scaled-time wait for exactly sec seconds (keys compare with ==), made on first
    // use; the reference stays valid for the whole run. A NaN sec is logged and read as 0.
    static const WaitForSeconds& WaitForSecond(float sec);

    // The same as WaitForSecond from a separate cache of unscaled real-time waits.
    static const WaitForSeconds& WaitForSecondRealtime(float sec);

    // Runs callback (when non-empty) once the cached wait for time_sec has passed on
    // Services::Loop(); stop it with Services::Loop().Cancel(returned id).
    static TimerId SetTimeout(std::function<void()> callback, float time_sec);

    // The same on the given loop.
    static TimerId SetTimeout(FrameLoop& loop, std::function<void()> callback, float time_sec);
};

}  // namespace wobble
