#pragma once
// The services the first screens start, as far as they exist yet. Their own issues fill them in; until
// then each behaves as its service does on a phone without a network.
#include <functional>

#include "services/RateManager.h"

namespace wobble {

// The store: connects in the background; nothing is sold while offline.
struct IAPManager {
    static void Init();
};

// Cross promotion: only on phones.
struct CrossPromotion {
    static void Start();
};

// Whether the game runs on a phone (Android or iOS).
bool IsMobilePlatform();

}  // namespace wobble
