#pragma once
// What the first screens ask of the platform before they start their services.

#include "services/RateManager.h"

namespace wobble {

// Whether the game runs on a phone (Android or iOS).
bool IsMobilePlatform();

}  // namespace wobble
