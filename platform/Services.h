#pragma once
// Where game code finds the platform: the store, the frame loop, the clocks, HTTP and analytics.
// The app installs the real ones at start; tests install fakes. Nothing here owns them.
#include <string>

#include "platform/AdNetwork.h"
#include "platform/AnalyticsService.h"
#include "platform/AppQuit.h"
#include "platform/AudioDevice.h"
#include "platform/Browser.h"
#include "platform/DeviceClock.h"
#include "platform/FrameLoop.h"
#include "platform/HttpClient.h"
#include "platform/NotificationService.h"
#include "platform/PreferencesStore.h"
#include "platform/ShareSheet.h"
#include "platform/SimScenario.h"
#include "platform/Vibration.h"

namespace wobble {

struct AppSettings {
    // Base URL of the game's web service, without a trailing slash.
    std::string service_url = "http://127.0.0.1:8765";
    // The game's web page that the gift popup shares (the build setting WOBBLE_SHARE_URL).
    std::string share_url = DefaultShareUrl();
    std::string data_dir;
};

struct ServiceSet {
    PreferencesStore* prefs = nullptr;
    FrameLoop* loop = nullptr;
    DeviceClock* clock = nullptr;
    HttpClient* http = nullptr;
    AnalyticsService* analytics = nullptr;
    AudioDevice* audio = nullptr;
    Vibration* vibration = nullptr;
    AdNetwork* ads = nullptr;
    Browser* browser = nullptr;
    ShareSheet* share = nullptr;
    SimScenario* sim = nullptr;
    NotificationService* notifications = nullptr;
    AppQuit* quit = nullptr;
    AppSettings settings;
};

class Services {
public:
    // Replaces the current set. Missing entries fall back to quiet in-memory stand-ins.
    static void Install(const ServiceSet& set);
    static PreferencesStore& Prefs();
    static FrameLoop& Loop();
    static DeviceClock& Clock();
    static HttpClient& Http();
    static AnalyticsService& Analytics();
    static AudioDevice& Audio();
    static Vibration& Vibrate();
    static AdNetwork& Ads();
    // The system browser (OpenUrl).
    static Browser& Browse();
    // The system share sheet (ShareUrl).
    static ShareSheet& Share();
    // How the desktop stand-ins answer (--sim); empty when no scenario was given.
    static SimScenario& Sim();
    // Local notifications; without one, permission is refused and nothing is scheduled.
    static NotificationService& Notifications();
    // Ending the application; without one, a quit is only logged.
    static AppQuit& Quit();
    static const AppSettings& Settings();
};

}  // namespace wobble
