/*
 * Draws from one generator, created from the system's random device on first use; Seed restarts
 * that same generator, so the draws after it repeat.
 */
#include "platform/Random.h"

namespace wobble::Random {

std::mt19937& Engine() {
    static std::mt19937 engine(std::random_device{}());
    return engine;
}

void Seed(std::uint32_t seed) {
    Engine().seed(seed);
}

int Range(int min_inclusive, int max_inclusive) {
    if (max_inclusive < min_inclusive) return min_inclusive;
    return std::uniform_int_distribution<int>(min_inclusive, max_inclusive)(Engine());
}

float Range(float min, float max) {
    // Written as a negation so that a NaN bound also returns min.
    if (!(max > min)) return min;
    return std::uniform_real_distribution<float>(min, max)(Engine());
}

}  // namespace wobble::Random
