#pragma once
// The Android bindings, one maker per service (AndroidAds.cpp, AndroidStore.cpp, AndroidSystem.cpp).
#include <memory>

#include "platform/mobile/PhonePlatform.h"

namespace wobble {

std::unique_ptr<AdNetwork> MakeAndroidAdNetwork();
std::unique_ptr<StoreService> MakeAndroidStore();
// Play's signature over a purchase's original JSON, checked with the build's licence key.
bool AndroidReceiptHolds(const std::string& payload_and_signature);

}  // namespace wobble
