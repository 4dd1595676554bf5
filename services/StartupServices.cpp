#include "services/StartupServices.h"

#include "platform/Log.h"
#include "platform/Services.h"

namespace wobble {

void RateManager::Init() {}

void NotificationManager::Init() {}
void NotificationManager::InitNotification() {}

void CrossPromotion::Start() {
    if (!IsMobilePlatform()) return;
}

void AdMobManager::InitConsent(std::function<void()> done) {
    AdNetwork& ads = Services::Ads();
    ads.RequestConsent([done = std::move(done)]() mutable {
        Services::Ads().RequestTracking([done = std::move(done)]() mutable {
            Services::Ads().Initialize([done = std::move(done)] {
                if (done) done();
            });
        });
    });
}

bool AdMobManager::IsOpeningAdLoaded() {
    return Services::Ads().IsOpeningAdLoaded();
}

void AdMobManager::ShowOpeningAd(std::function<void()> closed) {
    if (!IsOpeningAdLoaded()) {
        if (closed) closed();
        return;
    }
    Services::Ads().ShowOpeningAd(std::move(closed));
}

void AdMobManager::LoadBanner() {
    Services::Ads().LoadBanner();
}

bool IsMobilePlatform() {
#if defined(__ANDROID__) || defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    return true;
#else
    return false;
#endif
}

}  // namespace wobble
