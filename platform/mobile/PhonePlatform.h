#pragma once
// What a phone gives the game behind the platform interfaces: the ad network, the store, notifications,
// the share sheet, the browser, analytics, vibration, other apps and quitting, plus where the shipped
// assets and the trusted certificates are. Made by the platform's binding (android/, ios/); built only
// for a phone.
#include <functional>
#include <memory>
#include <string>

#include "platform/AdNetwork.h"
#include "platform/AnalyticsService.h"
#include "platform/AppQuit.h"
#include "platform/Browser.h"
#include "platform/InstalledApps.h"
#include "platform/NotificationService.h"
#include "platform/ShareSheet.h"
#include "platform/StoreService.h"
#include "platform/Vibration.h"

namespace wobble {


struct PhonePlatform {
    std::unique_ptr<AdNetwork> ads;
    std::unique_ptr<StoreService> store;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<ShareSheet> share;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<Vibration> vibration;
    std::unique_ptr<InstalledApps> apps;
    std::unique_ptr<AppQuit> quit;
    // The folder the game reads its assets from (Android unpacks them from the APK first).
    std::string assets_dir;
    // PEM bundle libcurl trusts; empty: the system's.
    std::string ca_bundle_path;
    // The platform store's signature check, for ReceiptVerifier::platform_signature.
    std::function<bool(const std::string& payload_and_signature)> receipt_check;
};

// Opens the phone's services; every answer they give runs on the game's thread (MainThreadQueue), never
// inside the call.
PhonePlatform OpenPhonePlatform();

}  // namespace wobble
