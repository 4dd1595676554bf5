#pragma once
// The iOS bindings, one maker per service (IosAds.mm, IosStore.mm, IosSystem.mm). iOS runs SDL_main on
// the main thread, so UIKit and the SDKs are called directly; their answers still go through
// MainThreadQueue, so none comes inside the call.
#include <memory>

#include "platform/mobile/PhonePlatform.h"

#ifdef __OBJC__
@class UIViewController;
// The view controller SDL shows the game in; the SDKs present their screens over it.
UIViewController* WobbleRootViewController();
#endif

namespace wobble {

std::unique_ptr<AdNetwork> MakeIosAdNetwork();
std::unique_ptr<StoreService> MakeIosStore();
// The App Store receipt's signature (Apple's root, bundled) and the purchase inside it.
bool IosReceiptHolds(const std::string& payload_and_signature);

}  // namespace wobble
