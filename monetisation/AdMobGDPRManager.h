#pragma once
// The first start-up step of the ads: asks the consent module whether consent is needed, shows its form
// when it is, and stores the answer. The waiting callback runs from the frame step, once.
#include <functional>

#include "platform/scene/Node.h"

namespace wobble {

class AdMobGDPRManager : public Component {
public:
    static constexpr const char* kObjectName = "[AdMobGDPRManager]";
    static constexpr const char* CONSENT_STATUS_KEY = "gdpr_consent_status";

    static AdMobGDPRManager& GetInstance();

    // Settles consent, then runs callback (at once when the device is offline). A form the player
    // closed without choosing is not offered again in this run; the next launch asks again.
    void Init(std::function<void()> callback);
    // Stores the choice (1 agreed, 0 refused), saves, and passes it to the mediated network.
    static void SaveConsentStatus(bool isAgreed);
    static bool IsNetworkAvailable();

    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;

private:
    void OnInfoUpdated(const std::string& error);
    void OnFormDismissed(const std::string& error);
    void Finish() { _isInitCallbackReady = true; }

    std::function<void()> _initCallback;
    bool _isInitCallbackReady = false;
    bool _formClosedThisRun = false;
};

// The tracking-authorisation step: a pass-through where no prompt is needed (Android, the desktop).
class AdMobATTManager : public Component {
public:
    static constexpr const char* kObjectName = "[AdMobATTManager]";
    static AdMobATTManager& GetInstance();
    void Init(std::function<void()> callback);
    // Takes the stored callback and runs it.
    void CompleteInit();

private:
    std::function<void()> _initCallback;
};

}  // namespace wobble
