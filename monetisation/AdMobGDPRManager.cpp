/*
 * Runs the consent step and then the tracking step that come before the ad service starts. Init
 * asks for fresh consent information; the answer leads either straight to Finish or through the
 * consent form to it. Finish only sets a flag, and the next Update runs the stored callback, so
 * the caller goes on from the frame step and not from inside an ad service notice.
 */
#include "monetisation/AdMobGDPRManager.h"

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/World.h"

namespace wobble {

namespace {

// Finds the component on its named persistent object, or adds it on first use.
template <typename T>
T& PersistentComponent(const char* name) {
    Node& n = World::Get().Persistent(name);
    if (auto* c = n.GetComponent<T>()) return *c;
    return *n.AddComponent<T>();
}

}  // namespace

AdMobGDPRManager& AdMobGDPRManager::GetInstance() {
    return PersistentComponent<AdMobGDPRManager>(kObjectName);
}

bool AdMobGDPRManager::IsNetworkAvailable() {
    return Services::Ads().IsNetworkAvailable();
}

void AdMobGDPRManager::Init(std::function<void()> callback) {
    if (!IsNetworkAvailable()) {
        Log::Info("consent", "offline: consent is not asked");
        // Runs inside Init itself, without the frame step, and leaves the stored consent as it
        // was.
        if (callback) callback();
        return;
    }
    _initCallback = std::move(callback);
    const NodeHandle h = handle();
    Services::Ads().RequestConsentInfoUpdate(false, [h](const std::string& error) {
        if (auto* self = Resolve<AdMobGDPRManager>(h)) self->OnInfoUpdated(error);
    });
}

void AdMobGDPRManager::OnInfoUpdated(const std::string& error) {
    AdNetwork& ads = Services::Ads();
    if (!error.empty()) {
        Log::Warn("consent", "consent information update failed: " + error);
        // A failed update writes no consent, but start-up still goes on.
        Finish();
        return;
    }
    const ConsentStatus status = ads.GetConsentStatus();
    if (status == ConsentStatus::NotRequired) {
        SaveConsentStatus(true);
        Finish();
    } else if (status == ConsentStatus::Obtained) {
        // Obtained means that the player has answered, not that the answer was yes; HasAdConsent
        // tells which.
        SaveConsentStatus(ads.HasAdConsent());
        Finish();
    } else if (ads.IsConsentFormAvailable() && !_formClosedThisRun) {
        const NodeHandle h = handle();
        ads.LoadAndShowConsentFormIfRequired([h](const std::string& form_error) {
            if (auto* self = Resolve<AdMobGDPRManager>(h)) self->OnFormDismissed(form_error);
        });
    } else {
        Finish();
    }
}

void AdMobGDPRManager::OnFormDismissed(const std::string& error) {
    AdNetwork& ads = Services::Ads();
    if (!error.empty()) {
        Log::Warn("consent", "consent form failed: " + error);
    } else if (ads.GetConsentStatus() == ConsentStatus::Obtained) {
        SaveConsentStatus(ads.HasAdConsent());
    } else {
        // Offering the form again at once would hold start-up until the player chooses.
        Log::Info("consent", "the consent form was closed without a choice; asked again at the next launch");
        _formClosedThisRun = true;
    }
    Finish();
}

void AdMobGDPRManager::SaveConsentStatus(bool isAgreed) {
    PreferencesStore& prefs = Services::Prefs();
    prefs.SetInt(CONSENT_STATUS_KEY, isAgreed ? 1 : 0);
    prefs.Flush();
    Services::Ads().SetMediationConsent("gdpr.consent", isAgreed);
    Services::Ads().SetMediationConsent("privacy.consent", isAgreed);
    Log::Info("consent", isAgreed ? "ad consent given" : "ad consent refused");
}

void AdMobGDPRManager::Update(float) {
    if (!_isInitCallbackReady) return;
    _isInitCallbackReady = false;
    // Flag and slot are both cleared before the call, so a callback that calls Init again doesn't
    // lose the new one it stores.
    auto fn = std::move(_initCallback);
    _initCallback = nullptr;
    if (fn) fn();
}

AdMobATTManager& AdMobATTManager::GetInstance() {
    return PersistentComponent<AdMobATTManager>(kObjectName);
}

void AdMobATTManager::Init(std::function<void()> callback) {
    _initCallback = std::move(callback);
    // No prompt is shown, so the callback runs before Init returns.
    CompleteInit();
}

void AdMobATTManager::CompleteInit() {
    auto fn = std::move(_initCallback);
    _initCallback = nullptr;
    if (fn) fn();
}

}  // namespace wobble
