#pragma once
// The game's advertising: initialises the ad service, keeps one ad of each format loaded (banner,
// interstitial, rewarded, opening), shows them at the placements, paces the forced ones and switches
// them off for an owner of the ad removal. Ad-service notices only set flags and times; every game
// callback runs from the frame step, so rewards and scene changes happen on the main loop.
//
// Rewarded ads for any placement: set the tag and pass the reward, e.g.
//   AdMobManager::GetInstance().ShowRewardedAd("ad_gem", [] { ...grant... });
// exactly one of the reward and failure callbacks runs per request.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/AdNetwork.h"
#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Node.h"

namespace wobble {

class AdMobManager : public Component {
public:
    static constexpr const char* kObjectName = "[AdMobManager]";
    // Shortest time since a full-screen ad closed, and in the background, before a resume opening ad.
    static constexpr double COOLDOWN_TIME = 5;
    static constexpr double MIN_BACKGROUND_TIME = 30;
    // How long a rewarded close waits for a reward notice that comes after it.
    static constexpr float REWARD_GRACE_SECONDS = 1;
    static constexpr int MAX_RETRY_COUNT = 10;
    static constexpr double kRetryCapSec = 60;
    static constexpr double kInterstitialReloadSec = 30;

    // The manager on its persistent object, made on first use.
    static AdMobManager& GetInstance();
    // The manager when it exists, else nullptr (checks that must not create it).
    static AdMobManager* Existing();

    // Ad unit ids (build settings).
    std::string id_banner, id_interstitial, id_reward, id_opening;
    // Tag of the rewarded placement being shown ("adx2", "adx2more", "ad_gold", "ad_gem"); reward
    // handlers read it back.
    std::string type;

    // Starts the ad service once; callback runs when it is up (at once when it already is, and without
    // waiting when the device is offline).
    void Init(std::function<void()> callback);
    bool IsInitialized() const { return _isInit; }
    // Initialised, not disabled and ads not removed.
    bool IsEnable() const;
    // Banners, interstitials and opening ads are off: removed, or disabled.
    bool ShouldSkipForcedAdDisplay() const;

    void LoadBanner();
    bool IsInterstitialReady() const;
    // Shows the loaded interstitial; false when nothing was shown.
    bool ShowInterstitialAd();
    // onAdClosed runs after the interstitial closed or failed to show, or at once when none is shown.
    void ShowInterstitialAd(std::function<void()> onAdClosed);
    bool IsRewardedReady() const;
    // Low level: shows the loaded rewarded ad; false when nothing was shown.
    bool ShowRewardedAd();
    void ShowRewardedAd(std::function<void()> onRewardEarned);
    // The rewarded protocol: exactly one of the two runs (a missing failure callback is simply skipped).
    void ShowRewardedAd(std::function<void()> onRewardEarned, std::function<void()> onFailedOrSkipped);
    void ShowRewardedAd(const std::string& adType, std::function<void()> onRewardEarned);
    void ShowRewardedAd(const std::string& adType, std::function<void()> onRewardEarned,
                        std::function<void()> onFailedOrSkipped);
    bool ShowOpeningAd();
    // onAdClosed runs after the opening ad closed or failed to show, or at once when none is shown.
    void ShowOpeningAd(std::function<void()> onAdClosed);
    // True when ads are removed (nothing to wait for), else whether an opening ad can be shown.
    bool IsOpeningAdReady() const;
    // Whether cooldown_sec of UTC time passed since last_closed_ms.
    bool IsAdCooldownPassed(std::int64_t last_closed_ms, double cooldown_sec) const;
    // Switches the forced formats off for the run and destroys every ad.
    void Disable();

    // The paced interstitial of the level-20 popup and the endings: past the first run, more than a
    // minute after the last one, enabled and loaded; the pacing restarts when it closed. after runs once
    // the ad is gone, or at once when none is shown.
    static void ShowPlacementInterstitial(std::function<void()> after = nullptr);
    // The ads' start-up: consent, then the tracking prompt, then the ad service, each started from the
    // one before; done runs after the last.
    static void StartUp(std::function<void()> done);
    // Fills the hooks other screens call (the level-20 popup, the full reset's ad removal).
    static void InstallLinks();

    // Whether a full-screen ad of any format is on screen.
    bool IsShowingFullScreenAd() const {
        return _isShowingInterstitial || _isShowingRewarded || _isShowingOpening;
    }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;

private:
    void FrameStep(float unscaled_dt_sec);
    void OnInitComplete();
    void ApplyRemoved();
    void OnEntitlementChanged();
    void OnApplicationFocus(bool focused);

    void LoadInterstitialAd();
    void LoadRewardedAd();
    void LoadOpeningAd();
    void InitBannerView();
    void OnOpeningLoaded(AdId ad, const std::string& error);
    void OnInterstitialLoaded(AdId ad, const std::string& error);
    void OnRewardedLoaded(AdId ad, const std::string& error);
    // Unsubscribes and destroys one ad handle.
    void DestroyAd(AdId& ad);
    // Runs fn on this manager after delay_sec of game time, if it still exists then.
    void After(double delay_sec, std::function<void(AdMobManager&)> fn);
    std::int64_t Now() const;
    static double RetryDelaySec(int retry_count);
    // Asks the network for an ad of this format; on_loaded gets the answer unless a newer load of the
    // format (counted in *generation) replaced this one.
    void RequestLoad(AdFormat format, const std::string& unit, std::uint64_t AdMobManager::*generation,
                     void (AdMobManager::*on_loaded)(AdId, const std::string&));
    // Counts a failed load and tries again after the back-off, until MAX_RETRY_COUNT failures in a row.
    void RetryLater(AdFormat format, const std::string& error, int& failures,
                    std::function<void(AdMobManager&)> load);

    AdId _bannerView = 0, _interstitialAd = 0, _rewardedAd = 0, _openingAd = 0;
    bool _isInit = false;
    bool _isInitInProgress = false;
    bool _isEnable = true;
    std::function<void()> _onInterstitialAdCallback, _onOpeningAdCallback;
    std::function<void()> _onRewardCallback, _onRewardFailedCallback;
    bool _isRewardEarned = false, _isRewardFailed = false;
    float _rewardFailTimer = 0;
    bool _wasInBackground = false;
    std::int64_t _backgroundTime = 0;  // UTC ms
    bool _isShowingInterstitial = false, _isShowingRewarded = false, _isShowingOpening = false;
    bool _isInterstitialAdClosed = false, _isOpeningAdClosed = false, _isInitialized = false;
    std::vector<std::function<void()>> _initCallback;
    std::int64_t _lastClosedTime = 0;  // UTC ms
    int _retryCount = 0;
    int _rewardRetryCount = 0;
    bool _isAdLoading = false;
    bool _isRewardLoading = false;
    // Generations of loads per format, so an answer to a load that was replaced is thrown away.
    std::uint64_t _interstitialGen = 0, _rewardedGen = 0, _openingGen = 0;

    bool holds_back_key_ = false;
    ScopedConnection on_focus_, on_entitlement_;
};

}  // namespace wobble
