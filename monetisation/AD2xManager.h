#pragma once
// The doubled-earnings boost: a saved end time that rewarded ads extend, tested once a second. While it
// runs every production total doubles (taps, balls, cans and the income per second).
#include <cstdint>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class AD2xManager : public Component {
public:
    static constexpr const char* kObjectName = "[AD2xManager]";
    // The longest a boost may still run: 35 minutes.
    static constexpr std::int64_t MAX_SPAN = 2100000;
    static constexpr const char* PREFS_END = "AD2xManager.endtime_ad2x";
    // A jump of the device clock back by more than this between two ticks moves the end back with it.
    static constexpr std::int64_t kClockBackToleranceMs = 2000;

    // The boost runs, as of the last tick (makes the runner when needed).
    static bool IsEnable();
    // Adds span_ms to what is left (or starts from now), saves, ticks and raises OnChange.
    static void AddTime(std::int64_t span_ms);
    // End time minus now in milliseconds, held within the range of an int (a boost that ended long ago
    // stays far below zero); 0 without a readable end time.
    static int GetRemainingTime();
    // The device's UTC clock in milliseconds.
    static std::int64_t GetTimer();
    // The runner on its persistent object; made on first use, which ticks once.
    static AD2xManager& GetRunner();
    // Follows the saved end: ends the boost when it passed, cuts a boost longer than MAX_SPAN.
    static void Tick();
    // Forgets the state of the run (tests).
    static void Reset();
    // Links the economy's boost flag and the HUD's boost notice to the boost.
    static void InstallLinks();

    static bool isEnable;
    // Raised when the boost starts, is extended or ends.
    static Event<> OnChange;

    float acc = 0;  // seconds towards the next tick
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;

private:
    // The saved end time, when there is a readable one.
    static bool ReadEnd(std::int64_t* end_ms);
    static void WriteEnd(std::int64_t end_ms);
    // Moves the end back by as much as the device clock went back since the last tick.
    static void FollowClockMovedBack(std::int64_t now_ms);
};

}  // namespace wobble
