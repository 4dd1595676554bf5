/*
 * Writes a play script as text, drawing every choice from one generator, and reads seeds and
 * numbers from the environment. The order of the draws is part of the result: adding or moving one
 * changes the lines that follow for the same seed.
 */
#include "tests/support/RandomPlay.h"

#include <cstdlib>
#include <random>
#include <sstream>

namespace wobble::test {

namespace {
constexpr int kCanvasW = 640, kCanvasH = 1136;
}  // namespace

std::string RandomPlayScript(std::uint64_t seed, long first_frame, long frames) {
    // mt19937_64 and the hand-rolled draws below are the same on every machine (the standard's
    // distributions are not), so a seed replays anywhere.
    std::mt19937_64 rng(seed);
    // Gives 0 to n - 1; n must be above zero. With the margin of 10, x runs from 10 to 629 and y
    // from 10 to 1125.
    auto below = [&rng](long n) { return static_cast<long>(rng() % static_cast<std::uint64_t>(n)); };
    auto x = [&] { return 10 + below(kCanvasW - 20); };
    auto y = [&] { return 10 + below(kCanvasH - 20); };
    std::ostringstream out;
    const long end = first_frame + frames;
    for (long f = first_frame + 1 + below(10); f < end; f += 4 + below(30)) {
        const long pick = below(100);
        if (pick < 72) {
            out << "at " << f << " tap " << x() << " " << y() << "\n";
        } else if (pick < 84) {
            const long steps = 3 + below(12);
            out << "at " << f << " drag " << x() << " " << y() << " " << x() << " " << y() << " " << steps
                << "\n";
            // Moves past the drag's own frames, so the next action starts after it has finished.
            f += steps;
        } else if (pick < 90) {
            out << "at " << f << " text \"Roo\"\n";
        } else if (pick < 96) {
            out << "at " << f << " key backspace\n";
        } else if (f + 40 < end) {
            // Away for a moment, as a phone call would take the player.
            out << "at " << f << " pause\n";
            // The resume comes 10 to 39 frames after the pause, so the check for 40 frames left
            // keeps it inside the run: with end 1000, a pause at 950 resumes by 989.
            f += 10 + below(30);
            out << "at " << f << " resume\n";
        }
    }
    return out.str();
}

std::uint64_t SeedFromEnvironment(const char* name) {
    if (const char* text = std::getenv(name)) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text, &end, 10);
        // The whole text must be a number; "12x" stops at the x and falls through to a random
        // seed.
        if (end != text && *end == '\0') return value;
    }
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

long NumberFromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' ? value : fallback;
}

}  // namespace wobble::test
