/*
 * Maps a curve and a progress value to an eased value, and converts curves to and from their
 * names. Evaluate settles both ends itself and hands the middle to a formula; many "out" curves
 * are the "in" curve turned around, as 1 - in(1 - t), and InOut joins two half-size copies of an
 * "in" curve. The names sit in one table indexed by enum value, which EaseName reads directly and
 * ParseEase searches. No state is kept, so calls may come in any order.
 */
#include "platform/tween/Ease.h"

#include <cctype>
#include <cmath>
#include <string>

#include "platform/Log.h"

namespace wobble {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // the classic ~10% overshoot
// About 2.59. InOut halves the height of its curve, so the larger constant is needed to keep the
// dip near 10% in each half.
constexpr float kBackInOut = kBack * 1.525f;

// Indexed by the enum's value, so the order must match Ease exactly; a swapped pair would make
// names parse to the wrong curve.
constexpr std::string_view kNames[kEaseCount] = {
    "Linear",    "InQuad",    "OutQuad",    "InOutQuad", "InCubic",   "OutCubic",   "InOutCubic",
    "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",  "InOutQuint", "InSine",
    "OutSine",   "InOutSine", "InExpo",     "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",    "OutBack",    "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce", "InOutBounce"};

// Four parabolas of equal steepness that meet at height 1, at t = 1/2.75, 2/2.75 and 2.5/2.75.
// Between them the curve falls to 0.75, 0.9375 and 0.984375, the constants added back below.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Mirrors an "in" curve into its "in-out" form.
template <typename F>
float InOut(float t, F in) {
    // With a quadratic and t = 0.75, in(0.5) is 0.25 and the result is 1 - 0.125 = 0.875. The
    // halves meet at 0.5 because in(1) is 1.
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

// Goes below zero before rising: about -0.1 at t = 0.4.
float InBack(float t) {
    return (kBack + 1) * t * t * t - kBack * t * t;
}
// The power term grows from about 0.001 to 1 while the sine repeats every 0.3 of t; its phase
// makes the product exactly reach 1 at the end.
float InElastic(float t) {
    return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * kPi / 3));
}

}  // namespace

// NaN also returns 0, because the first test asks for "not above 0". The formulas can't be left to
// handle the ends: InExpo gives about 0.001 at t = 0.
float Evaluate(Ease ease, float t) {
    // Exact ends, so a finished tween lands on its target and a yoyo lands back on its start.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    auto ipow = [](float v, int n) {
        float r = 1;
        for (int i = 0; i < n; ++i) r *= v;
        return r;
    };
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - ipow(1 - t, 2);
        case Ease::InOutQuad:
            return InOut(t, [&](float u) { return ipow(u, 2); });
        case Ease::InCubic:
            return ipow(t, 3);
        case Ease::OutCubic:
            return 1 - ipow(1 - t, 3);
        case Ease::InOutCubic:
            return InOut(t, [&](float u) { return ipow(u, 3); });
        case Ease::InQuart:
            return ipow(t, 4);
        case Ease::OutQuart:
            return 1 - ipow(1 - t, 4);
        case Ease::InOutQuart:
            return InOut(t, [&](float u) { return ipow(u, 4); });
        case Ease::InQuint:
            return ipow(t, 5);
        case Ease::OutQuint:
            return 1 - ipow(1 - t, 5);
        case Ease::InOutQuint:
            return InOut(t, [&](float u) { return ipow(u, 5); });
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InExpo:
            return std::exp2(10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::exp2(-10 * t);
        case Ease::InOutExpo:
            return InOut(t, [](float u) { return std::exp2(10 * u - 10); });
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - ipow(t - 1, 2));
        case Ease::InOutCirc:
            return InOut(t, [](float u) { return 1 - std::sqrt(1 - u * u); });
        case Ease::InBack:
            return InBack(t);
        case Ease::OutBack:
            return 1 - InBack(1 - t);
        case Ease::InOutBack:
            return InOut(t, [](float u) { return (kBackInOut + 1) * u * u * u - kBackInOut * u * u; });
        case Ease::InElastic:
            return InElastic(t);
        case Ease::OutElastic:
            return 1 - InElastic(1 - t);
        case Ease::InOutElastic:
            // Written out because its wave is slower than the one in InElastic. Both branches come
            // to 0.5 at the middle, where the sine is -1.
            return t < 0.5f
                       ? -std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * (2 * kPi / 4.5f)) / 2
                       : std::exp2(-20 * t + 10) * std::sin((20 * t - 11.125f) * (2 * kPi / 4.5f)) / 2 + 1;
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return InOut(t, [](float u) { return 1 - OutBounce(1 - u); });
    }
    // Reached for a value outside the enum, which then behaves as Linear.
    return t;
}

std::string_view EaseName(Ease ease) {
    const int i = static_cast<int>(ease);
    return i >= 0 && i < kEaseCount ? kNames[i] : kNames[0];
}

std::optional<Ease> ParseEase(std::string_view name) {
    std::string key;
    for (char ch : name) {
        if (ch == '_' || ch == '-' || ch == ' ') continue;
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    for (int i = 0; i < kEaseCount; ++i) {
        const std::string_view known = kNames[i];
        // Equal length is also what keeps known[k] in range below.
        if (known.size() != key.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < key.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(known[k])) == key[k];
        if (same) return static_cast<Ease>(i);
    }
    return std::nullopt;
}

Ease ParseEase(std::string_view name, Ease fallback) {
    if (auto e = ParseEase(name)) return *e;
    Log::Warn("tween",
              "unknown ease \"" + std::string(name) + "\", using " + std::string(EaseName(fallback)));
    return fallback;
}

}  // namespace wobble
