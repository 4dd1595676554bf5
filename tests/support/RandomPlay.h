#pragma once
// A seeded random player for headless runs: taps anywhere on the canvas, short drags, a typed name and
// a deleted letter, now and then the app sent to the background and back. The same seed writes the
// same script, so a run that failed replays from its seed.
#include <cstdint>
#include <string>

namespace wobble::test {

// Script lines for frames [first_frame, first_frame + frames). No back key: on the game screen it asks
// to quit, and a random tap on "yes" would end the run early.
std::string RandomPlayScript(std::uint64_t seed, long first_frame, long frames);

// A seed from the environment variable name when it is set (to replay a failure), else a fresh one.
std::uint64_t SeedFromEnvironment(const char* name);
// A whole number from the environment variable name, or fallback when it is unset or not a number.
long NumberFromEnvironment(const char* name, long fallback);

}  // namespace wobble::test
