#pragma once
// The production clock: pays the per-second income for every whole second the game screen runs.
#include "platform/Event.h"

namespace wobble {

class GoldTimer {
public:
    static GoldTimer& GetInstance();
    static void DestroyInstance();

    // Pays `ticks` seconds of production when the current screen earns (game and endings).
    void OnTimer(int ticks);

    bool enable = true;
    float acc = 0;  // seconds accumulated and not yet paid

    // A longer frame (a hitch, a debugger stop, a suspended process) pays only this much; the rest
    // is time the game was not really running.
    static constexpr float kMaxFrameSec = 3.0f;

private:
    GoldTimer();
    void Update(float dt_sec);

    ScopedConnection update_;
    ScopedConnection pause_;
};

// Rewards priced in seconds of production.
struct TimeGold {
    static double ForSeconds(int seconds);
    static double SecondsToGold(double per_second, int seconds) { return seconds * per_second; }
};

}  // namespace wobble
