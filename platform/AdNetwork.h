#pragma once
// The advertising service: the ad SDK with its four formats, its consent module, the mediated network's
// consent flags and the device's reachability. Every answer comes later, on the frame loop, like a real
// SDK's; nothing calls back inside the call.
#include <cstdint>
#include <functional>
#include <string>

namespace wobble {

class FrameLoop;

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };
// "banner", "interstitial", "rewarded", "opening": the names in ads.jsonl and in --sim scenarios.
const char* AdFormatName(AdFormat format);

// An ad the service handed out; 0 is none.
using AdId = std::uint64_t;

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

// What an ad reports while it lives. Subscribed when the game stores the ad, unsubscribed before it is
// destroyed; every entry may be empty.
struct AdEvents {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void(const std::string& error)> failed_to_show;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void(std::int64_t value_micros)> paid;
    // Banners: content arrived, or did not.
    std::function<void()> loaded;
    std::function<void(const std::string& error)> load_failed;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;

    // Whether the device reports any internet route.
    virtual bool IsNetworkAvailable() const = 0;
    // Starts the SDK; done runs when it reports its initialisation (later, also when offline).
    virtual void Initialize(std::function<void()> done) = 0;
    // Loads one full-screen ad (interstitial, rewarded, opening) with an empty request; done gets the ad,
    // or 0 and the reason.
    virtual void Load(AdFormat format, const std::string& unit_id,
                      std::function<void(AdId ad, const std::string& error)> done) = 0;
    // A banner view of the full screen width, anchored at the bottom; it shows once LoadBanner brought
    // content, and its events say whether that happened.
    virtual AdId CreateBanner(const std::string& unit_id) = 0;
    virtual void LoadBanner(AdId banner) = 0;
    // Height of the banner on screen in canvas units, 0 while none shows: the screen keeps that much
    // room at its bottom.
    virtual float BannerHeight() const = 0;
    // Whether a loaded full-screen ad can be shown now (each shows once).
    virtual bool CanShow(AdId ad) const = 0;
    // Shows a loaded full-screen ad; a rewarded ad calls reward_earned when the player has earned it.
    virtual void Show(AdId ad, std::function<void()> reward_earned = nullptr) = 0;
    virtual void Subscribe(AdId ad, AdEvents events) = 0;
    virtual void Unsubscribe(AdId ad) = 0;
    // Removes an ad or banner view; unknown ids are ignored.
    virtual void Destroy(AdId ad) = 0;

    // ---- consent
    // Asks whether consent is needed here; done gets an error text, empty on success.
    virtual void RequestConsentInfoUpdate(bool under_age_of_consent,
                                          std::function<void(const std::string& error)> done) = 0;
    virtual ConsentStatus GetConsentStatus() const = 0;
    virtual bool IsConsentFormAvailable() const = 0;
    // Shows the consent form when consent is required; done runs when it is dismissed (error text or
    // empty).
    virtual void LoadAndShowConsentFormIfRequired(std::function<void(const std::string& error)> done) = 0;
    // The player's recorded choice: whether they agreed to personalised ads (false until they answered).
    virtual bool HasAdConsent() const = 0;
    // Passes a consent flag to the mediated network ("gdpr.consent", "privacy.consent").
    virtual void SetMediationConsent(const std::string& key, bool value) = 0;
};

// A phone without a network: nothing loads, consent cannot be asked, and every answer comes on the next
// frame.
class OfflineAdNetwork : public AdNetwork {
public:
    // Answers on this loop, or on the installed one when none is given.
    explicit OfflineAdNetwork(FrameLoop* loop = nullptr) : loop_(loop) {}
    bool IsNetworkAvailable() const override { return false; }
    void Initialize(std::function<void()> done) override;
    void Load(AdFormat format, const std::string& unit_id,
              std::function<void(AdId, const std::string&)> done) override;
    AdId CreateBanner(const std::string&) override { return ++last_id_; }
    void LoadBanner(AdId) override {}
    float BannerHeight() const override { return 0; }
    bool CanShow(AdId) const override { return false; }
    // Nothing ever loads, so there is nothing to show.
    void Show(AdId, std::function<void()>) override {}
    void Subscribe(AdId, AdEvents) override {}
    void Unsubscribe(AdId) override {}
    void Destroy(AdId) override {}
    void RequestConsentInfoUpdate(bool, std::function<void(const std::string&)> done) override;
    ConsentStatus GetConsentStatus() const override { return ConsentStatus::Unknown; }
    bool IsConsentFormAvailable() const override { return false; }
    void LoadAndShowConsentFormIfRequired(std::function<void(const std::string&)> done) override;
    bool HasAdConsent() const override { return false; }
    void SetMediationConsent(const std::string&, bool) override {}

private:
    void Later(std::function<void()> fn);
    FrameLoop* loop_;
    AdId last_id_ = 0;
};

}  // namespace wobble
