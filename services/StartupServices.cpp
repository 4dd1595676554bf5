/*
 * Settles the platform question while compiling, so a build's answer never varies at run time.
 */
#include "services/StartupServices.h"

namespace wobble {

bool IsMobilePlatform() {
#if defined(__ANDROID__) || defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    return true;
#else
    return false;
#endif
}

}  // namespace wobble
