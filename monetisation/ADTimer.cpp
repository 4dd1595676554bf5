#include "monetisation/ADTimer.h"

#include "platform/Services.h"

namespace wobble {

double ADTimer::lastTime = 0;

bool ADTimer::IsReady() {
    if (lastTime == 0) return true;
    const double now = static_cast<double>(Services::Clock().UtcNowMs());
    // A clock set back would otherwise hold every interstitial for as long as it was moved.
    if (now < lastTime) lastTime = now;
    return now - lastTime > kDelayMs;
}

void ADTimer::UpdateTime() {
    lastTime = static_cast<double>(Services::Clock().UtcNowMs());
}

void ADTimer::Reset() {
    lastTime = 0;
}

}  // namespace wobble
