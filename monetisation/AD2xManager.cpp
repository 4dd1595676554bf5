#include "monetisation/AD2xManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>

#include "economy/EconomyLinks.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/World.h"
#include "scene/GameHud.h"

namespace wobble {

bool AD2xManager::isEnable = false;
Event<> AD2xManager::OnChange;

namespace {

// The device clock and the run's real time at the last tick, to see the clock being set back.
struct LastTick {
    bool valid = false;
    std::int64_t utc_ms = 0;
    double real_sec = 0;
};
LastTick& Last() {
    static LastTick last;
    return last;
}

}  // namespace

std::int64_t AD2xManager::GetTimer() {
    return Services::Clock().UtcNowMs();
}

bool AD2xManager::ReadEnd(std::int64_t* end_ms) {
    // Read every frame by the boost's widgets: the key is made once, the value fits a short string.
    static const std::string key = PREFS_END;
    const std::string text = Services::Prefs().GetString(key, std::string());
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    *end_ms = v;
    return true;
}

void AD2xManager::WriteEnd(std::int64_t end_ms) {
    PreferencesStore& prefs = Services::Prefs();
    prefs.SetString(PREFS_END, std::to_string(end_ms));
    prefs.Flush();
}

int AD2xManager::GetRemainingTime() {
    std::int64_t end = 0;
    if (!ReadEnd(&end)) return 0;
    const std::int64_t now = GetTimer();
    // Differences of two 64-bit times may not fit even 64 bits; then it is surely far off either way.
    std::int64_t left = 0;
    if (__builtin_sub_overflow(end, now, &left)) left = end < now ? LLONG_MIN : LLONG_MAX;
    return static_cast<int>(std::clamp<std::int64_t>(left, INT_MIN, INT_MAX));
}

AD2xManager& AD2xManager::GetRunner() {
    Node& n = World::Get().Persistent(kObjectName);
    if (auto* runner = n.GetComponent<AD2xManager>()) return *runner;
    auto* runner = n.AddComponent<AD2xManager>();
    Tick();
    return *runner;
}

bool AD2xManager::IsEnable() {
    GetRunner();
    return isEnable;
}

void AD2xManager::FollowClockMovedBack(std::int64_t now_ms) {
    LastTick& last = Last();
    const double real = Services::Loop().RealtimeSinceStartup();
    if (last.valid) {
        const std::int64_t expected =
            last.utc_ms + static_cast<std::int64_t>((real - last.real_sec) * 1000.0);
        const std::int64_t back = expected - now_ms;
        std::int64_t end = 0;
        if (back > kClockBackToleranceMs && ReadEnd(&end) && end > expected) {
            Log::Info("boost", "device clock moved back by " + std::to_string(back / 1000) +
                                   " s; the boost ends as much earlier");
            WriteEnd(end - back);
        }
    }
    last = LastTick{true, now_ms, real};
}

void AD2xManager::Tick() {
    const std::int64_t now = GetTimer();
    FollowClockMovedBack(now);
    const int remaining = GetRemainingTime();
    if (remaining <= 0) {
        if (isEnable) {
            isEnable = false;
            OnChange.Invoke();
        }
        return;
    }
    if (remaining > MAX_SPAN) {
        // A device clock moved back while the game was closed cannot stretch the boost.
        WriteEnd(now + MAX_SPAN);
    }
    if (!isEnable) isEnable = true;
}

void AD2xManager::AddTime(std::int64_t span_ms) {
    GetRunner();
    const std::int64_t now = GetTimer();
    const std::int64_t left = std::max(0, GetRemainingTime());
    WriteEnd(now + span_ms + left);
    Tick();
    OnChange.Invoke();
}

void AD2xManager::Update(float dt_sec) {
    acc += dt_sec;
    while (acc >= 1) {
        acc -= 1;
        Tick();
    }
}

void AD2xManager::Reset() {
    isEnable = false;
    Last() = LastTick{};
    OnChange.Clear();
}

void AD2xManager::InstallLinks() {
    Links().boost_active = [] { return IsEnable(); };
    static ScopedConnection to_hud;
    to_hud = OnChange.Add([] { GameHud::BoostChanged().Invoke(); });
}

}  // namespace wobble
