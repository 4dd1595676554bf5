#pragma once
// The one way the game reports events to the analytics service.
#include <functional>
#include <string>
#include <vector>

namespace wobble {

// Prepares the analytics service once per run.
class FirebaseManager {
public:
    static FirebaseManager& GetInstance();
    // Asks the service to prepare; done runs when that finished (at once if already prepared).
    void InitializeFirebase(std::function<void()> done = nullptr);
    // Prepared yet? When not, starts preparing in the background and answers the current state.
    bool IsInitialized();
    // Back to unprepared (used when the platform is replaced, e.g. between tests).
    void Reset();

private:
    bool isInitialized = false;
    bool preparing = false;
    std::vector<std::function<void()>> waiting;
};

class FirebaseAnalyticsManager {
public:
    // Dropped while the service is not prepared.
    static void Log(const std::string& event_name);
    static void Log(const std::string& event_name, const std::string& parameter_name,
                    const std::string& parameter_value);
    // Logs "once-<name>" the first time ever for this index (remembered in "firebase_once_<index>").
    static void Once(int index, const std::string& event_name);
    static bool IsFirebaseInitialized();
};

}  // namespace wobble
