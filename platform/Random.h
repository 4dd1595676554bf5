#pragma once
// The game's random numbers: one generator, seeded once at start (a fixed seed keeps headless runs
// repeatable).
#include <cstdint>
#include <random>

namespace wobble {

namespace Random {
void Seed(std::uint32_t seed);
std::mt19937& Engine();
// A whole number from min to max, both included.
int Range(int min_inclusive, int max_inclusive);
// A number in [min, max).
float Range(float min, float max);
}  // namespace Random

}  // namespace wobble
