/*
 * Works out how far the splash bar is filled and in which colour, with shown chasing elapsed
 * without passing it.
 */
#include "shell/SplashProgress.h"

#include <algorithm>
#include <cmath>

namespace wobble {

void SplashProgress::Step(float dt_sec) {
    if (!Running()) return;
    const float target = ad_ready ? timeout : std::min(timeout, elapsed + dt_sec);
    elapsed = target;
    // The step shrinks with the gap but has a floor, so the end is reached. At dt 0.1, a gap of 10
    // moves 4, while a gap of 2 moves 1 instead of 0.8.
    const float step = std::max(4 * dt_sec * (target - shown), 10 * dt_sec);
    shown = std::min(shown + step, elapsed);
}

float SplashProgress::Hue() const {
    return std::fmod(shown / timeout + 0.5f, 1.0f);
}

void HsvToRgb(float h, float s, float v, float* r, float* g, float* b) {
    h = std::fmod(std::max(0.0f, h), 1.0f) * 6;
    const int i = static_cast<int>(h) % 6;
    const float f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    *r = table[i][0];
    *g = table[i][1];
    *b = table[i][2];
}

}  // namespace wobble
