#pragma once
// The services the first screens start, as far as they exist yet. Their own issues fill them in; until
// then each behaves as its service does on a phone without a network.
#include <functional>

namespace wobble {

// The rating prompt: nothing to prepare.
struct RateManager {
    static void Init();
};

// Local notifications: prepared and rescheduled each time the title shows.
struct NotificationManager {
    static void Init();
    static void InitNotification();
};

// Cross promotion: only on phones.
struct CrossPromotion {
    static void Start();
};

// Ads as the first screens use them, over the platform's ad network.
struct AdMobManager {
    // Consent, then the tracking prompt, then the ad service, each started from the one before.
    static void InitConsent(std::function<void()> done);
    static bool IsOpeningAdLoaded();
    static void ShowOpeningAd(std::function<void()> closed = nullptr);
    static void LoadBanner();
};

// Whether the game runs on a phone (Android or iOS).
bool IsMobilePlatform();

}  // namespace wobble
