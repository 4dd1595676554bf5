#include "services/StartupServices.h"

#include "platform/Log.h"
#include "platform/Services.h"

namespace wobble {

void IAPManager::Init() {
    Log::Info("store", "no store on this platform; nothing is for sale");
}

void CrossPromotion::Start() {
    if (!IsMobilePlatform()) return;
}

bool IsMobilePlatform() {
#if defined(__ANDROID__) || defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    return true;
#else
    return false;
#endif
}

}  // namespace wobble
