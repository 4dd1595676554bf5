#pragma once
// The iOS bindings, one maker per service (IosAds.mm, IosStore.mm, IosSystem.mm). iOS runs SDL_main on
// the main thread, so UIKit and the SDKs are called directly; their answers still go through
// MainThreadQueue, so none comes inside the call.
#include <memory>

#include "platform/mobile/PhonePlatform.h"

#ifdef __OBJC__
#import <Foundation/Foundation.h>
#include <string>
@class UIViewController;
// The view controller SDL shows the game in; the SDKs present their screens over it.
UIViewController* WobbleRootViewController();

namespace wobble {
// UTF-8 both ways; nil reads as "".
inline std::string Text(NSString* s) { return s ? std::string(s.UTF8String) : std::string(); }
inline NSString* Ns(const std::string& s) { return [NSString stringWithUTF8String:s.c_str()]; }
}  // namespace wobble
#endif

namespace wobble {

std::unique_ptr<AdNetwork> MakeIosAdNetwork();
std::unique_ptr<StoreService> MakeIosStore();
// The App Store receipt's signature (Apple's root, bundled) and the purchase inside it.
bool IosReceiptHolds(const std::string& payload_and_signature);

}  // namespace wobble
