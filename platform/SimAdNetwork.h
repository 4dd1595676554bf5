#pragma once
// The desktop's ad network: behaves like a phone's ad SDK with its consent module. Loads answer after a
// short delay, shown ads are cards the game draws (SimAdOverlay), the consent form is a card, and how
// each request goes comes from the --sim scenario:
//
//   ads.network                      "online" | "offline"                     reachability
//   ads.init                         "ok" | "hang"                            the SDK's initialisation
//   ads.load_delay_sec               seconds                                  how long a load takes
//   ads.countdown_sec                seconds                                  how long a shown ad runs
//   ads.<format>.load                "ok" | "no_fill"                         per load, format: banner,
//                                                                            interstitial, rewarded, opening
//   ads.<format>.show                "ok" | "fail_show" | "skip" | "late_reward:SEC"
//   ads.consent.update               "ok" | "error" | "hang"                  the consent-information update
//   ads.consent.status               "not_required" | "required" | "obtained" | "unknown"
//   ads.consent.form                 "agree" | "refuse" | "close" | "error"   the player's answer (with
//                                                                            "obtained": the earlier one)
//
// An answer the scenario gives plays the player too: a card it answers closes itself when its countdown
// is over (or early for "skip"), and the consent card answers after a moment. What the scenario does not
// say gets the friendly default (everything fills, consent not required) and, in a window, waits for the
// player's taps. Every request and answer is a line of ads.jsonl.
#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/AdNetwork.h"
#include "platform/SimAdOverlay.h"

namespace wobble {

class DeviceClock;
class FrameLoop;
class SimScenario;

class SimAdNetwork : public AdNetwork {
public:
    // How long a card shows by default, per format, and how long the consent card waits for a scenario's
    // answer.
    static constexpr double kInterstitialSec = 5, kRewardedSec = 8, kOpeningSec = 4, kConsentAnswerSec = 1;
    static constexpr double kDefaultLoadDelaySec = 0.3;

    // `headless`: nobody can tap, so shows and the consent card always answer by themselves.
    SimAdNetwork(const std::string& jsonl_path, FrameLoop& loop, const DeviceClock& clock, SimScenario& sim,
                 bool headless);

    bool IsNetworkAvailable() const override;
    void Initialize(std::function<void()> done) override;
    void Load(AdFormat format, const std::string& unit_id,
              std::function<void(AdId, const std::string&)> done) override;
    AdId CreateBanner(const std::string& unit_id) override;
    void LoadBanner(AdId banner) override;
    float BannerHeight() const override;
    bool CanShow(AdId ad) const override;
    void Show(AdId ad, std::function<void()> reward_earned) override;
    void Subscribe(AdId ad, AdEvents events) override;
    void Unsubscribe(AdId ad) override;
    void Destroy(AdId ad) override;
    void RequestConsentInfoUpdate(bool under_age_of_consent,
                                  std::function<void(const std::string&)> done) override;
    ConsentStatus GetConsentStatus() const override { return consent_status_; }
    bool IsConsentFormAvailable() const override;
    void LoadAndShowConsentFormIfRequired(std::function<void(const std::string&)> done) override;
    bool HasAdConsent() const override { return consent_given_; }
    void SetMediationConsent(const std::string& key, bool value) override;

    SimAdOverlay& Overlay() { return overlay_; }

private:
    struct Ad {
        AdFormat format = AdFormat::Interstitial;
        std::string unit;
        bool loaded = false;
        bool used = false;  // a full-screen ad shows once
        AdEvents events;
    };
    // One show in progress: the card on screen and how it ends.
    struct Showing {
        AdId ad = 0;
        std::string outcome;  // "ok", "skip", "late_reward:SEC"
        std::function<void()> reward;
        bool earned = false;
        std::uint64_t serial = 0;
    };

    // One line of ads.jsonl: the time, the event, the ad and its format when given, and the fields.
    void Record(const std::string& event, AdId ad = 0, nlohmann::json fields = nlohmann::json::object());
    void Later(double delay_sec, std::function<void()> fn);
    double LoadDelay();
    double Countdown(AdFormat format);
    Ad* Find(AdId ad);
    // The countdown of a show is over: a rewarded ad has earned its reward (paid now, or after the close
    // for a late reward).
    void CountdownOver(std::uint64_t serial);
    // The card goes: closed by the player's tap or by the scenario.
    void EndShow(std::uint64_t serial);
    void AnswerConsent(const std::string& answer);

    std::ofstream out_;
    FrameLoop& loop_;
    const DeviceClock& clock_;
    SimScenario& sim_;
    bool headless_;
    SimAdOverlay overlay_;
    std::map<AdId, Ad> ads_;
    AdId last_id_ = 0;
    Showing showing_;
    std::uint64_t show_serial_ = 0;
    std::function<void(const std::string&)> consent_done_;
    ConsentStatus consent_status_ = ConsentStatus::Unknown;
    bool consent_given_ = false;
    AdId banner_shown_ = 0;
};

}  // namespace wobble
