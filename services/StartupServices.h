#pragma once
// The services the first screens start, as far as they exist yet. Their own issues fill them in; until
// then each behaves as its service does on a phone without a network.
#include <functional>

namespace wobble {

// The rating prompt: nothing to prepare.
struct RateManager {
    static void Init();
};

// Whether the game runs on a phone (Android or iOS).
bool IsMobilePlatform();

}  // namespace wobble
