#include "platform/Services.h"

#include "platform/Log.h"
#include "platform/MemoryPreferencesStore.h"

namespace wobble {

namespace {

// Stand-ins used when nothing was installed: nothing is saved, sent or logged.
class OfflineHttpClient : public HttpClient {
public:
    HttpRequestId Get(const HttpRequest&, HttpCallback done) override {
        // The request is only queued here; its callback gets the error response from the next
        // Poll.
        pending_.push_back(std::move(done));
        return ++last_;
    }
    void Cancel(HttpRequestId) override {}
    void Poll() override {
        // The queue is emptied before any callback runs, so a callback that calls Get adds to the
        // next Poll instead of changing the vector being walked.
        auto pending = std::move(pending_);
        pending_.clear();
        HttpResponse r;
        r.error = "no HTTP client installed";
        for (auto& cb : pending)
            if (cb) cb(r);
    }
    std::size_t InFlight() const override { return pending_.size(); }

private:
    std::vector<HttpCallback> pending_;
    HttpRequestId last_ = 0;
};

class SilentAnalytics : public AnalyticsService {
public:
    void CheckAndFixDependencies(std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void LogEvent(const std::string&) override {}
    void LogEvent(const std::string&, const std::string&, const std::string&) override {}
};

class SilentAudio : public AudioDevice {
public:
    std::optional<AudioClipId> LoadClip(const std::string&) override { return std::nullopt; }
    std::unique_ptr<AudioPlayer> CreatePlayer(AudioClipId) override { return nullptr; }
};

class NoVibration : public Vibration {
public:
    bool Available() override { return false; }
    void Vibrate(int, int) override {}
};

// Nothing to open links with: every link is refused, on the next frame.
class NoBrowser : public Browser {
public:
    void OpenUrl(const std::string& url, std::function<void(bool)> done) override {
        // Only the length is logged, so the link itself stays out of the log.
        Log::Warn("browser", "no browser installed; not opening a link of " + std::to_string(url.size()) +
                                 " characters");
        Services::Loop().Delay(0, [done = std::move(done)] {
            if (done) done(false);
        });
    }
};

// Nothing to share with: every share is answered "not shared", on the next frame.
class NoShareSheet : public ShareSheet {
public:
    void ShareUrl(const std::string&, std::function<void(bool)> done) override {
        Log::Warn("share", "no share sheet installed; nothing shared");
        Services::Loop().Delay(0, [done = std::move(done)] {
            if (done) done(false);
        });
    }
};

struct Fallbacks {
    MemoryPreferencesStore prefs;
    FrameLoop loop;
    SystemClock clock;
    OfflineHttpClient http;
    SilentAnalytics analytics;
    SilentAudio audio;
    NoVibration vibration;
    NoBrowser browser;
    NoShareSheet share;
    SimScenario sim;
};

// A function-local static is built on first use, so even a call made during static initialisation
// finds it ready.
Fallbacks& Fallback() {
    static Fallbacks f;
    return f;
}

ServiceSet& Current() {
    static ServiceSet set;
    return set;
}

}  // namespace

void Services::Install(const ServiceSet& set) {
    // The set is copied, settings included, but its pointers are not owned: the services must
    // outlive their use here. References handed out earlier still point at the old services.
    Current() = set;
}

PreferencesStore& Services::Prefs() {
    return Current().prefs ? *Current().prefs : Fallback().prefs;
}
FrameLoop& Services::Loop() {
    return Current().loop ? *Current().loop : Fallback().loop;
}
DeviceClock& Services::Clock() {
    return Current().clock ? *Current().clock : Fallback().clock;
}
HttpClient& Services::Http() {
    return Current().http ? *Current().http : Fallback().http;
}
AnalyticsService& Services::Analytics() {
    return Current().analytics ? *Current().analytics : Fallback().analytics;
}
AudioDevice& Services::Audio() {
    return Current().audio ? *Current().audio : Fallback().audio;
}
AdNetwork& Services::Ads() {
    static OfflineAdNetwork offline;  // a phone without a network
    return Current().ads ? *Current().ads : offline;
}
Vibration& Services::Vibrate() {
    return Current().vibration ? *Current().vibration : Fallback().vibration;
}
Browser& Services::Browse() {
    return Current().browser ? *Current().browser : Fallback().browser;
}
ShareSheet& Services::Share() {
    return Current().share ? *Current().share : Fallback().share;
}
SimScenario& Services::Sim() {
    return Current().sim ? *Current().sim : Fallback().sim;
}
NotificationService& Services::Notifications() {
    static NoNotificationService none;
    return Current().notifications ? *Current().notifications : none;
}
AppQuit& Services::Quit() {
    // Nothing to end: the request is logged and the game plays on.
    class NoQuit : public AppQuit {
    public:
        void Quit() override { Log::Warn("app", "no way to quit installed; the game goes on"); }
    };
    static NoQuit none;
    return Current().quit ? *Current().quit : none;
}
const AppSettings& Services::Settings() {
    return Current().settings;
}

}  // namespace wobble
