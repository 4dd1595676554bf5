/*
 * Sends named events to the analytics service, but only once that service has been prepared. Each
 * logging call first asks FirebaseManager, which starts the preparation on demand; events that
 * come before it succeeds are dropped, not queued.
 */
#include "services/FirebaseAnalyticsManager.h"

#include "platform/Log.h"
#include "platform/Services.h"

namespace wobble {

FirebaseManager& FirebaseManager::GetInstance() {
    static FirebaseManager instance;
    return instance;
}

void FirebaseManager::InitializeFirebase(std::function<void()> done) {
    if (isInitialized) {
        if (done) done();
        return;
    }
    if (done) waiting.push_back(std::move(done));
    // A preparation already running will serve this callback too, so no second one is started.
    if (preparing) return;
    preparing = true;
    Services::Analytics().CheckAndFixDependencies([this](bool completed) {
        preparing = false;
        if (completed) {
            isInitialized = true;
        } else {
            wobble::Log::Warn("analytics",
                              "service preparation failed; events are dropped until it succeeds");
        }
        // Moved out before the loop, so a callback may call InitializeFirebase again without
        // changing the vector being walked. Callbacks also run after a failure.
        auto callbacks = std::move(waiting);
        waiting.clear();
        for (auto& cb : callbacks) cb();
    });
}

bool FirebaseManager::IsInitialized() {
    if (!isInitialized) InitializeFirebase();
    // Read again, as the service may have answered within the call above.
    return isInitialized;
}

void FirebaseManager::Reset() {
    isInitialized = false;
    preparing = false;
    waiting.clear();
}

void FirebaseAnalyticsManager::Log(const std::string& event_name) {
    if (!IsFirebaseInitialized()) return;
    Services::Analytics().LogEvent(event_name);
}

void FirebaseAnalyticsManager::Log(const std::string& event_name, const std::string& parameter_name,
                                   const std::string& parameter_value) {
    if (!IsFirebaseInitialized()) return;
    Services::Analytics().LogEvent(event_name, parameter_name, parameter_value);
}

void FirebaseAnalyticsManager::Once(int index, const std::string& event_name) {
    // Tested before the mark is stored, so an event dropped here can still be logged later.
    if (!IsFirebaseInitialized()) return;
    const std::string key = "firebase_once_" + std::to_string(index);
    PreferencesStore& prefs = Services::Prefs();
    if (prefs.GetInt(key, 0) != 0) return;
    // Marked and flushed before sending. The index alone decides: after Once(3, "a"), Once(3, "b")
    // logs nothing.
    prefs.SetInt(key, 1);
    prefs.Flush();
    Services::Analytics().LogEvent("once-" + event_name);
}

bool FirebaseAnalyticsManager::IsFirebaseInitialized() {
    return FirebaseManager::GetInstance().IsInitialized();
}

}  // namespace wobble
