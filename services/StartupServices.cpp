#include "services/StartupServices.h"

#include "platform/Log.h"
#include "platform/Services.h"

namespace wobble {

void RateManager::Init() {}

bool IsMobilePlatform() {
#if defined(__ANDROID__) || defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    return true;
#else
    return false;
#endif
}

}  // namespace wobble
