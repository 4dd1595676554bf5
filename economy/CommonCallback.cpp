#include "economy/CommonCallback.h"

#include <cmath>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/Services.h"

namespace wobble {

namespace {

using WaitCache = std::unordered_map<float, WaitForSeconds>;

const WaitForSeconds& CachedWait(WaitCache& cache, float sec, TimeKind kind) {
    // NaN never equals itself, so every call would add another entry that is never found again.
    if (std::isnan(sec)) {
        Log::Warn("callback", "wait of NaN seconds requested; waiting 0 seconds instead");
        sec = 0;
    }
    // Map nodes never move, so the returned reference survives later insertions.
    return cache.try_emplace(sec, WaitForSeconds{sec, kind}).first->second;
}

}  // namespace

const WaitForSeconds& CommonCallback::WaitForSecond(float sec) {
    static WaitCache cache;
    return CachedWait(cache, sec, TimeKind::Scaled);
}

const WaitForSeconds& CommonCallback::WaitForSecondRealtime(float sec) {
    static WaitCache cache;
    return CachedWait(cache, sec, TimeKind::Unscaled);
}

TimerId CommonCallback::SetTimeout(std::function<void()> callback, float time_sec) {
    return SetTimeout(Services::Loop(), std::move(callback), time_sec);
}

TimerId CommonCallback::SetTimeout(FrameLoop& loop, std::function<void()> callback, float time_sec) {
    const WaitForSeconds& wait = WaitForSecond(time_sec);
    // The loop skips an empty callback when the timer comes due.
    return loop.Delay(wait.seconds, std::move(callback), wait.kind);
}

}  // namespace wobble
