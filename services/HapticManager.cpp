/*
 * Turns requests and starting sounds into short device vibrations, thinned out so that they do not
 * run together. OnSound settles on a level and hands it to Play; Play and PlayEach each keep their
 * own clock in one shared state, and both end in Output.
 */
#include "services/HapticManager.h"

#include <limits>
#include <string_view>

#include "platform/Services.h"

namespace wobble {

namespace {

// Any time minus this is infinite, so the first request passes every interval test.
constexpr double kNever = -std::numeric_limits<double>::infinity();

struct HapticState {
    double lastTime = kNever;
    HapticManager::Level lastLevel = HapticManager::Level::Small;
    double lastEachTime = kNever;
};

HapticState& State() {
    static HapticState state;
    return state;
}

struct SoundLevel {
    std::string_view id;
    HapticManager::Level level;
};

// SOUND_LEVEL: the sounds that vibrate by default; every other id is silent to the hand.
constexpr SoundLevel kSoundLevel[] = {
    {"sound_applause", HapticManager::Level::Large}, {"sound_cash", HapticManager::Level::Medium},
    {"sound_cannot", HapticManager::Level::Medium},  {"sound_bonus", HapticManager::Level::Medium},
    {"sound_healing", HapticManager::Level::Medium}, {"sound_grow", HapticManager::Level::Medium},
    {"sound_key", HapticManager::Level::Small},      {"sound_chick", HapticManager::Level::Small},
    {"sound_hit", HapticManager::Level::Small},      {"sound_hit1", HapticManager::Level::Small},
    {"sound_hit2", HapticManager::Level::Small},     {"sound_hit3", HapticManager::Level::Small},
    {"sound_knock", HapticManager::Level::Small},    {"sound_can", HapticManager::Level::Small},
    {"sound_zip2", HapticManager::Level::Small},     {"sound_snare", HapticManager::Level::Small},
    {"door", HapticManager::Level::Small},
};

// None would give -1, outside the three-entry tables; Play and PlayEach return on None before they
// get here.
int Index(HapticManager::Level level) {
    return static_cast<int>(level);
}

}  // namespace

void HapticManager::Play(Level level) {
    if (level == Level::None || !isEnabled()) return;
    HapticState& s = State();
    const double now = Services::Loop().RealtimeSinceStartup();
    // The window belongs to the last level, not the new one. After a Large at 10.0 s, a Medium at
    // 10.3 is dropped (0.3 < 0.4) and one at 10.5 passes. A dropped request leaves the state
    // alone, so it does not lengthen the window.
    if (Index(s.lastLevel) >= Index(level) && now - s.lastTime < MIN_INTERVAL[Index(s.lastLevel)]) return;
    s.lastTime = now;
    s.lastLevel = level;
    Output(level);
}

void HapticManager::PlayEach(Level level) {
    if (level == Level::None || !isEnabled()) return;
    HapticState& s = State();
    const double now = Services::Loop().RealtimeSinceStartup();
    // With arrivals at 0.00, 0.03 and 0.05 s, the first and third vibrate. Play's clock is neither
    // read nor set.
    if (now - s.lastEachTime < EACH_INTERVAL) return;
    s.lastEachTime = now;
    Output(level);
}

void HapticManager::OnSound(const std::string& id, bool isLoop, std::optional<Level> level) {
    if (isLoop) return;
    // Only a missing level falls back to the default; an explicit None stays None, and Play then
    // ignores it, which silences that sound.
    if (!level) level = DefaultLevel(id);
    if (!level) return;
    Play(*level);
}

std::optional<HapticManager::Level> HapticManager::DefaultLevel(const std::string& id) {
    for (const SoundLevel& entry : kSoundLevel)
        if (entry.id == id) return entry.level;
    return std::nullopt;
}

bool HapticManager::isEnabled() {
    // Any stored value other than 1 counts as off.
    return Services::Prefs().GetInt("VIBRATION", 1) == 1;
}

void HapticManager::SetEnabled(bool enabled) {
    Services::Prefs().SetInt("VIBRATION", enabled ? 1 : 0);
}

void HapticManager::Reset() {
    State() = HapticState{};
}

void HapticManager::Output(Level level) {
    Vibration& device = Services::Vibrate();
    if (!device.Available()) return;
    device.Vibrate(ANDROID_MS[Index(level)], ANDROID_AMPLITUDE[Index(level)]);
}

}  // namespace wobble
