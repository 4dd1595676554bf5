#pragma once
// A clean game world for each test: an in-memory store, a frame loop stepped by hand, a settable clock,
// an HTTP client of the test's choice and an analytics service that records what it is told.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryPreferencesStore.h"
#include "platform/Services.h"

namespace wobble::test {

class RecordingAnalytics : public AnalyticsService {
public:
    void CheckAndFixDependencies(std::function<void(bool)> done) override {
        ++preparations;
        if (done) done(prepare_ok);
    }
    void LogEvent(const std::string& name) override { events.push_back(name); }
    void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) override {
        events.push_back(name + "(" + parameter + "=" + value + ")");
    }
    bool prepare_ok = true;
    int preparations = 0;
    std::vector<std::string> events;
};

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reinstalls the services, e.g. after swapping the HTTP client or the store.
    void Install();
    // Steps the loop n frames of dt_sec each, polling HTTP before every frame like the app does.
    void StepFrames(int n, double dt_sec = 1.0 / 60);
    // Steps until pred() holds or the wall-clock deadline passes; for real network answers.
    bool StepUntil(const std::function<bool()>& pred, double max_wall_sec = 10.0);
    // Prepares analytics so events are recorded.
    void PrepareAnalytics();

    MemoryPreferencesStore memory_prefs;
    PreferencesStore* prefs = &memory_prefs;
    FrameLoop loop;
    ManualClock clock{1767225600000};       // 2026-01-01T00:00:00Z
    HttpClient* http = nullptr;             // nullptr: the offline stand-in
    AudioDevice* audio_device = nullptr;    // nullptr: silence
    Vibration* vibration_device = nullptr;  // nullptr: no motor
    ShareSheet* share_sheet = nullptr;      // nullptr: nothing to share with
    RecordingAnalytics analytics;
    AdNetwork* ad_network = nullptr;  // nullptr: offline
    SimScenario* scenario = nullptr;  // nullptr: none given
    AppSettings settings;
    // nullptr: no notification service (permission refused, nothing kept).
    NotificationService* notifications = nullptr;
    Browser* browser = nullptr;  // nullptr: every link refused
    AppQuit* quit = nullptr;     // nullptr: a quit is only logged
};

// Forgets every manager's cached state and subscriptions.
void ResetGameState();

}  // namespace wobble::test
