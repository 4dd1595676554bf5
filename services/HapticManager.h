#pragma once
// Short vibrations of three strengths, from explicit requests and from the sounds that carry one.
#include <optional>
#include <string>

namespace wobble {

class HapticManager {
public:
    enum class Level { None = -1, Small = 0, Medium = 1, Large = 2 };

    // Seconds a vibration of each level keeps weaker or equal ones away.
    static constexpr double MIN_INTERVAL[3] = {0.08, 0.15, 0.4};
    // Length of each level's pulse in milliseconds.
    static constexpr int ANDROID_MS[3] = {20, 40, 80};
    // Strength of each level's pulse, 1..255.
    static constexpr int ANDROID_AMPLITUDE[3] = {40, 120, 255};
    // Seconds between two arrivals of flying rewards that each vibrate.
    static constexpr double EACH_INTERVAL = 0.04;

    // Vibrates at level unless it is None, vibration is off, or the last vibration was at least as
    // strong and less than its MIN_INTERVAL ago (on real time). A stronger request always passes.
    static void Play(Level level);
    // For each arriving reward: vibrates when EACH_INTERVAL has passed since the last such pulse,
    // whatever Play did meanwhile. Nothing for None or while vibration is off.
    static void PlayEach(Level level);
    // A sound starts: looping sounds never vibrate; without a level the id's default level is used
    // (an id without one does nothing); then Play.
    static void OnSound(const std::string& id, bool isLoop, std::optional<Level> level = std::nullopt);
    // The vibration that the id's sound carries by default, if any.
    static std::optional<Level> DefaultLevel(const std::string& id);

    // Whether vibration is on: "VIBRATION" is 1 (the default).
    static bool isEnabled();
    static void SetEnabled(bool enabled);

    // Forgets the timing of earlier vibrations, as at start-up.
    static void Reset();

private:
    static void Output(Level level);
};

}  // namespace wobble
