/*
 * Loads, shows and replaces the game's banner, interstitial, rewarded and opening ads. StartUp
 * settles consent and then starts the ad service; OnInitComplete begins the loads, and the opening
 * ad's answer sets off the interstitial and rewarded ones. Full-screen loads go through
 * RequestLoad to a handler for their format, which keeps the ad and subscribes to its notices.
 * Those notices mostly set flags, and FrameStep turns the flags into the callers' callbacks on the
 * next frame. The ad removal blocks all formats but the rewarded one.
 */
#include "monetisation/AdMobManager.h"

#include <algorithm>
#include <cmath>

#include "economy/GameData.h"
#include "monetisation/ADTimer.h"
#include "monetisation/AdEntitlement.h"
#include "monetisation/AdMobGDPRManager.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/World.h"
#include "progression/PopupLv20.h"
#include "scene/CustomDataManager.h"
#include "shell/BackManager.h"

#ifndef WOBBLE_AD_UNIT_BANNER
// Each ad unit id can be defined by the build; the names here are the fallback.
#define WOBBLE_AD_UNIT_BANNER "wobble-banner"
#endif
#ifndef WOBBLE_AD_UNIT_INTERSTITIAL
#define WOBBLE_AD_UNIT_INTERSTITIAL "wobble-interstitial"
#endif
#ifndef WOBBLE_AD_UNIT_REWARDED
#define WOBBLE_AD_UNIT_REWARDED "wobble-rewarded"
#endif
#ifndef WOBBLE_AD_UNIT_OPENING
#define WOBBLE_AD_UNIT_OPENING "wobble-opening"
#endif

namespace wobble {

namespace {

AdNetwork& Net() {
    return Services::Ads();
}

// Takes a stored callback out before running it, so it runs once even if it stores a new one.
void RunOnce(std::function<void()>& slot) {
    auto fn = std::move(slot);
    // A moved-from std::function has an unspecified value, so the slot is emptied explicitly.
    slot = nullptr;
    if (fn) fn();
}

}  // namespace

// Finds the manager without making it, for callers that poll or that can do without ads.
AdMobManager* AdMobManager::Existing() {
    Node* n = World::Get().PersistentRoot().Find(kObjectName);
    return n ? n->GetComponent<AdMobManager>() : nullptr;
}

AdMobManager& AdMobManager::GetInstance() {
    if (AdMobManager* m = Existing()) return *m;
    Node& n = World::Get().Persistent(kObjectName);
    auto* m = n.AddComponent<AdMobManager>();
    m->id_banner = WOBBLE_AD_UNIT_BANNER;
    m->id_interstitial = WOBBLE_AD_UNIT_INTERSTITIAL;
    m->id_reward = WOBBLE_AD_UNIT_REWARDED;
    m->id_opening = WOBBLE_AD_UNIT_OPENING;
    return *m;
}

std::int64_t AdMobManager::Now() const {
    return Services::Clock().UtcNowMs();
}

// Waits in scaled game time. The manager is looked up again when the time is over, so nothing runs
// on one that has been destroyed.
void AdMobManager::After(double delay_sec, std::function<void(AdMobManager&)> fn) {
    const NodeHandle h = handle();
    Services::Loop().Delay(
        delay_sec,
        [h, fn = std::move(fn)] {
            if (auto* self = Resolve<AdMobManager>(h)) fn(*self);
        },
        TimeKind::Scaled, [h] { return h.Alive(); });
}

double AdMobManager::RetryDelaySec(int retry_count) {
    // Doubles with each failure up to the cap. RetryLater counts the failure first, so the waits
    // begin at 2^1 = 2 s and go on with 4 s and 8 s as long as the cap allows.
    return std::min(std::pow(2.0, retry_count), kRetryCapSec);
}

// Starts a load and passes its answer to on_loaded. The member pointers let three formats share
// this code while each keeps its own generation counter and handler.
void AdMobManager::RequestLoad(AdFormat format, const std::string& unit,
                               std::uint64_t AdMobManager::*generation,
                               void (AdMobManager::*on_loaded)(AdId, const std::string&)) {
    // Marks this load as the newest of its format. If load 4 is replaced by load 5, the answer to
    // 4 finds the counter at 5 and its ad is destroyed instead of kept.
    const std::uint64_t gen = ++(this->*generation);
    const NodeHandle h = handle();
    Net().Load(format, unit, [h, gen, generation, on_loaded](AdId ad, const std::string& error) {
        auto* self = Resolve<AdMobManager>(h);
        // An answer to a load that was replaced (or whose manager is gone) is thrown away.
        if (!self || gen != self->*generation) {
            if (ad) Net().Destroy(ad);
            return;
        }
        (self->*on_loaded)(ad, error);
    });
}

// Counts a failed load in the caller's counter and plans the next try through After. The load
// handlers set the counter back to 0 on success, so only failures in a row add up.
void AdMobManager::RetryLater(AdFormat format, const std::string& error, int& failures,
                              std::function<void(AdMobManager&)> load) {
    const std::string what = AdFormatName(format);
    if (++failures >= MAX_RETRY_COUNT) {
        Log::Warn("ads", what + ": " + std::to_string(failures) + " failed loads in a row; giving up");
        return;
    }
    const double wait = RetryDelaySec(failures);
    Log::Info("ads", what + " load failed (" + error + "); again in " + std::to_string(int(wait)) + " s");
    After(wait, std::move(load));
}

// ---- lifecycle

void AdMobManager::OnEnable() {
    const NodeHandle h = handle();
    on_focus_ = Services::Loop().OnApplicationFocus.Add([h](bool focused) {
        if (auto* self = Resolve<AdMobManager>(h)) self->OnApplicationFocus(focused);
    });
    on_entitlement_ = AdEntitlement::GetInstance().OnChanged.Add([h] {
        if (auto* self = Resolve<AdMobManager>(h)) self->OnEntitlementChanged();
    });
}

void AdMobManager::OnDisable() {
    on_focus_.Disconnect();
    on_entitlement_.Disconnect();
}

void AdMobManager::OnDestroy() {
    for (AdId* ad : {&_bannerView, &_interstitialAd, &_rewardedAd, &_openingAd}) DestroyAd(*ad);
}

void AdMobManager::Update(float) {
    FrameStep(Services::Loop().UnscaledDeltaTime());
    // A full-screen ad takes the back key, as the ad's own screen does on a phone.
    const bool showing = IsShowingFullScreenAd();
    // Acts on a change only, so one back-key entry is added when an ad opens and removed when it
    // closes, not one per frame.
    if (showing != holds_back_key_) {
        holds_back_key_ = showing;
        if (showing)
            BackManager::GetInstance().AddEvent(handle(), nullptr);
        else if (BackManager* back = BackManager::Existing())
            back->RemoveEvent(handle());
    }
}

// Turns the flags set by ad notices into callbacks. Each flag is cleared before its callback runs,
// so a callback that shows another ad can set it afresh.
void AdMobManager::FrameStep(float unscaled_dt_sec) {
    if (_isRewardEarned) {
        _isRewardEarned = false;
        // A reward wins over a failure: the pending failure and its callback are dropped first, so
        // one request can't end both ways.
        _isRewardFailed = false;
        _rewardFailTimer = 0;
        _onRewardFailedCallback = nullptr;
        RunOnce(_onRewardCallback);
    } else if (_rewardFailTimer > 0) {
        // One step counts for at most 0.1 s. The first frame after a long ad may report several
        // seconds, which would otherwise use up the grace time before a late reward notice is
        // seen.
        _rewardFailTimer -= std::min(unscaled_dt_sec, 0.1f);
        if (_rewardFailTimer <= 0) {
            _rewardFailTimer = 0;
            _isRewardFailed = true;
        }
    }
    if (_isRewardFailed) {
        _isRewardFailed = false;
        _rewardFailTimer = 0;
        _onRewardCallback = nullptr;
        RunOnce(_onRewardFailedCallback);
    }
    if (_isInterstitialAdClosed) {
        _isInterstitialAdClosed = false;
        RunOnce(_onInterstitialAdCallback);
    }
    if (_isOpeningAdClosed) {
        _isOpeningAdClosed = false;
        RunOnce(_onOpeningAdCallback);
    }
    if (_isInitialized) {
        _isInitialized = false;
        auto waiting = std::move(_initCallback);
        _initCallback.clear();
        for (auto& fn : waiting)
            if (fn) fn();
    }
}

// ---- initialisation

void AdMobManager::Init(std::function<void()> callback) {
    // A finished start runs the callback at once, a running one queues it, and the first call
    // starts the service.
    if (_isInit) {
        if (callback) callback();
        return;
    }
    _initCallback.push_back(std::move(callback));
    if (_isInitInProgress) return;
    _isInitInProgress = true;
    // Start-up counts as an ad close, so returning to the game shows no opening ad until
    // COOLDOWN_TIME has passed.
    _lastClosedTime = Now();
    if (AdEntitlement::GetInstance().IsRemoved()) ApplyRemoved();
    const NodeHandle h = handle();
    Net().Initialize([h] {
        if (auto* self = Resolve<AdMobManager>(h)) self->OnInitComplete();
    });
    if (Net().IsNetworkAvailable()) return;
    // Start-up never waits for an offline ad service; its completion is still handled when it comes.
    Log::Info("ads", "offline: start-up goes on without waiting for the ad service");
    // The list is taken out before it is walked: a callback that calls Init again adds to the
    // member, not to the vector under the loop. It also keeps OnInitComplete from running these
    // callbacks a second time.
    auto waiting = std::move(_initCallback);
    _initCallback.clear();
    for (auto& fn : waiting)
        if (fn) fn();
}

void AdMobManager::OnInitComplete() {
    _isInit = true;
    _isInitInProgress = false;
    Log::Info("ads", "the ad service is up");
    // With ads removed only the rewarded ad is needed. Otherwise OnOpeningLoaded goes on to the
    // interstitial and rewarded loads.
    if (AdEntitlement::GetInstance().IsRemoved())
        LoadRewardedAd();
    else
        LoadOpeningAd();
    // Callbacks still waiting run from the next FrameStep.
    _isInitialized = true;
}

bool AdMobManager::IsEnable() const {
    return _isInit && _isEnable && !AdEntitlement::GetInstance().IsRemoved();
}

// Unlike IsEnable this doesn't ask whether the service is up, so the callers that need it test
// _isInit themselves.
bool AdMobManager::ShouldSkipForcedAdDisplay() const {
    return AdEntitlement::GetInstance().IsRemoved() || !_isEnable;
}

void AdMobManager::ApplyRemoved() {
    // The rewarded ad is left out on purpose: it stays on offer after the removal is bought.
    for (AdId* ad : {&_bannerView, &_interstitialAd, &_openingAd}) DestroyAd(*ad);
}

void AdMobManager::OnEntitlementChanged() {
    if (!AdEntitlement::GetInstance().IsRemoved()) return;
    // Drops the ads already held. An interstitial or opening load still under way is caught by its
    // handler, which checks the entitlement again when the answer comes.
    ApplyRemoved();
    if (_isInit && !_rewardedAd) LoadRewardedAd();
}

void AdMobManager::Disable() {
    _isEnable = false;
    _isInit = false;
    for (AdId* ad : {&_bannerView, &_interstitialAd, &_rewardedAd, &_openingAd}) DestroyAd(*ad);
}

// Takes the id by reference and sets it to 0, the value for no ad, so a second call does nothing.
// Unsubscribing comes first, so that destroying the ad can't send notices back here.
void AdMobManager::DestroyAd(AdId& ad) {
    if (!ad) return;
    Net().Unsubscribe(ad);
    Net().Destroy(ad);
    ad = 0;
}

// ---- banner

void AdMobManager::InitBannerView() {
    DestroyAd(_bannerView);
    _bannerView = Net().CreateBanner(id_banner);
    // Its loaded, load-failed, paid, impression and click notices change nothing.
    Net().Subscribe(_bannerView, AdEvents{});
}

void AdMobManager::LoadBanner() {
    if (ShouldSkipForcedAdDisplay() || !_isInit) return;
    // The banner view is made on the first load and used again for later ones.
    if (!_bannerView) InitBannerView();
    Net().LoadBanner(_bannerView);
}

// ---- interstitial

void AdMobManager::LoadInterstitialAd() {
    if (ShouldSkipForcedAdDisplay() || !_isInit || _isAdLoading) return;
    // Held until OnInterstitialLoaded answers, so calls from the retry, the reload and the opening
    // ad don't start loads side by side.
    _isAdLoading = true;
    DestroyAd(_interstitialAd);
    RequestLoad(AdFormat::Interstitial, id_interstitial, &AdMobManager::_interstitialGen,
                &AdMobManager::OnInterstitialLoaded);
}

void AdMobManager::OnInterstitialLoaded(AdId ad, const std::string& error) {
    _isAdLoading = false;
    // The ad removal may have been bought while the load was under way; the ad is then destroyed
    // and no retry is planned.
    if (ShouldSkipForcedAdDisplay()) {
        if (ad) Net().Destroy(ad);
        return;
    }
    if (!ad) {
        RetryLater(AdFormat::Interstitial, error, _retryCount,
                   [](AdMobManager& m) { m.LoadInterstitialAd(); });
        return;
    }
    _interstitialAd = ad;
    _retryCount = 0;
    const NodeHandle h = handle();
    AdEvents events;
    events.opened = [h] {
        if (auto* self = Resolve<AdMobManager>(h)) self->_isShowingInterstitial = true;
    };
    // A show that fails counts as a close, so the placement's callback and the pacing go on.
    auto closed = [h] {
        auto* self = Resolve<AdMobManager>(h);
        if (!self) return;
        self->_isShowingInterstitial = false;
        self->_lastClosedTime = self->Now();
        // Only noted here; FrameStep runs the placement's callback.
        self->_isInterstitialAdClosed = true;
        self->After(kInterstitialReloadSec, [](AdMobManager& m) { m.LoadInterstitialAd(); });
    };
    events.closed = closed;
    events.failed_to_show = [h, closed](const std::string& why) {
        Log::Warn("ads", "the interstitial could not be shown: " + why);
        closed();
    };
    Net().Subscribe(ad, std::move(events));
}

bool AdMobManager::IsInterstitialReady() const {
    return _interstitialAd && Net().CanShow(_interstitialAd);
}

bool AdMobManager::ShowInterstitialAd() {
    if (ShouldSkipForcedAdDisplay() || !_isInit || !IsInterstitialReady()) return false;
    Net().Show(_interstitialAd);
    return true;
}

void AdMobManager::ShowInterstitialAd(std::function<void()> onAdClosed) {
    _onInterstitialAdCallback = std::move(onAdClosed);
    // With nothing to show the callback runs at once, so the caller goes on either way.
    if (!ShowInterstitialAd()) RunOnce(_onInterstitialAdCallback);
}

void AdMobManager::ShowPlacementInterstitial(std::function<void()> after) {
    AdMobManager* m = Existing();
    // These tests cover those of ShowInterstitialAd, so the callback below, which restarts the
    // ADTimer minute, isn't reached when no ad can be shown. In that case the placement just goes
    // on with after.
    if (GameData::IsClear() <= 1 || !ADTimer::IsReady() || !m || !m->IsEnable() ||
        !m->IsInterstitialReady()) {
        if (after) after();
        return;
    }
    m->ShowInterstitialAd([after = std::move(after)] {
        ADTimer::UpdateTime();
        if (after) after();
    });
}

// ---- rewarded

void AdMobManager::LoadRewardedAd() {
    // Never replaces the ad the player is watching.
    if (!_isInit || _isRewardLoading || _isShowingRewarded) return;
    _isRewardLoading = true;
    // Ads are shown once, so the used or unshown one goes before its replacement is asked for.
    DestroyAd(_rewardedAd);
    RequestLoad(AdFormat::Rewarded, id_reward, &AdMobManager::_rewardedGen, &AdMobManager::OnRewardedLoaded);
}

void AdMobManager::OnRewardedLoaded(AdId ad, const std::string& error) {
    _isRewardLoading = false;
    if (!ad) {
        // Retried like the interstitial, so one empty answer does not hide every rewarded button.
        RetryLater(AdFormat::Rewarded, error, _rewardRetryCount, [](AdMobManager& m) {
            // Another call may have loaded an ad during the wait; that one is kept.
            if (!m._rewardedAd) m.LoadRewardedAd();
        });
        return;
    }
    _rewardedAd = ad;
    _rewardRetryCount = 0;
    const NodeHandle h = handle();
    AdEvents events;
    events.opened = [h] {
        if (auto* self = Resolve<AdMobManager>(h)) self->_isShowingRewarded = true;
    };
    events.closed = [h] {
        auto* self = Resolve<AdMobManager>(h);
        if (!self) return;
        // Has to come before LoadRewardedAd below, which returns early while an ad is showing.
        self->_isShowingRewarded = false;
        self->_lastClosedTime = self->Now();
        // The reward notice may come after the close notice: wait a grace second for it.
        if (!self->_isRewardEarned && (self->_onRewardCallback || self->_onRewardFailedCallback))
            self->_rewardFailTimer = REWARD_GRACE_SECONDS;
        self->LoadRewardedAd();
    };
    events.failed_to_show = [h](const std::string& why) {
        auto* self = Resolve<AdMobManager>(h);
        if (!self) return;
        Log::Warn("ads", "the rewarded ad could not be shown: " + why);
        self->_isShowingRewarded = false;
        self->_lastClosedTime = self->Now();
        // No grace time here: an ad that wasn't shown can bring no reward, so the failure callback
        // runs on the next FrameStep.
        self->_isRewardFailed = true;
        self->LoadRewardedAd();
    };
    Net().Subscribe(ad, std::move(events));
}

bool AdMobManager::IsRewardedReady() const {
    return _isInit && _rewardedAd && Net().CanShow(_rewardedAd);
}

bool AdMobManager::ShowRewardedAd() {
    if (!IsRewardedReady()) return false;
    const NodeHandle h = handle();
    // The reward notice only sets the flag; FrameStep calls the caller's reward function.
    Net().Show(_rewardedAd, [h] {
        if (auto* self = Resolve<AdMobManager>(h)) self->_isRewardEarned = true;
    });
    return true;
}

void AdMobManager::ShowRewardedAd(std::function<void()> onRewardEarned) {
    ShowRewardedAd(std::move(onRewardEarned), nullptr);
}

void AdMobManager::ShowRewardedAd(std::function<void()> onRewardEarned,
                                  std::function<void()> onFailedOrSkipped) {
    if (_rewardFailTimer > 0 || _isRewardFailed) {
        // The previous request is still unresolved: it ends as failed before the new one starts.
        auto old_failure = std::move(_onRewardFailedCallback);
        // Both slots and the failure state are emptied before old_failure runs, so it can't be
        // called again by FrameStep.
        _onRewardFailedCallback = nullptr;
        _onRewardCallback = nullptr;
        _rewardFailTimer = 0;
        _isRewardFailed = false;
        if (old_failure) old_failure();
    }
    _onRewardCallback = std::move(onRewardEarned);
    _onRewardFailedCallback = std::move(onFailedOrSkipped);
    if (ShowRewardedAd()) return;
    // Nothing was shown: the reward callback is dropped and the failure callback runs before this
    // returns.
    _onRewardCallback = nullptr;
    RunOnce(_onRewardFailedCallback);
}

void AdMobManager::ShowRewardedAd(const std::string& adType, std::function<void()> onRewardEarned) {
    ShowRewardedAd(adType, std::move(onRewardEarned), nullptr);
}

void AdMobManager::ShowRewardedAd(const std::string& adType, std::function<void()> onRewardEarned,
                                  std::function<void()> onFailedOrSkipped) {
    type = adType;
    ShowRewardedAd(std::move(onRewardEarned), std::move(onFailedOrSkipped));
}

// ---- opening ad

void AdMobManager::LoadOpeningAd() {
    if (ShouldSkipForcedAdDisplay() || !_isInit) return;
    DestroyAd(_openingAd);
    // There is no loading flag for this format; a second request makes the first one out of date
    // through the generation counter.
    RequestLoad(AdFormat::AppOpen, id_opening, &AdMobManager::_openingGen, &AdMobManager::OnOpeningLoaded);
}

void AdMobManager::OnOpeningLoaded(AdId ad, const std::string& error) {
    if (ShouldSkipForcedAdDisplay()) {
        if (ad) Net().Destroy(ad);
    } else if (!ad) {
        Log::Info("ads", "no opening ad (" + error + ")");
        // An empty answer isn't retried; the chain moves straight on to the interstitial.
        LoadInterstitialAd();
    } else {
        _openingAd = ad;
        const NodeHandle h = handle();
        AdEvents events;
        events.opened = [h] {
            if (auto* self = Resolve<AdMobManager>(h)) self->_isShowingOpening = true;
        };
        events.closed = [h] {
            auto* self = Resolve<AdMobManager>(h);
            if (!self) return;
            self->_isShowingOpening = false;
            self->_lastClosedTime = self->Now();
            self->_isOpeningAdClosed = true;
            // The next opening ad is loaded right away, ready for a later return to the game.
            self->LoadOpeningAd();
        };
        // A failed show ends like a close: whoever waits for the ad goes on.
        events.failed_to_show = [h](const std::string& why) {
            auto* self = Resolve<AdMobManager>(h);
            if (!self) return;
            Log::Warn("ads", "the opening ad could not be shown: " + why);
            // _lastClosedTime stays as it was, so a failed show doesn't start a new cooldown.
            self->_isShowingOpening = false;
            self->_isOpeningAdClosed = true;
            self->LoadOpeningAd();
        };
        Net().Subscribe(ad, std::move(events));
        if (!IsInterstitialReady()) LoadInterstitialAd();
    }
    // A ready rewarded ad is kept: reloading it after every opening ad would only waste it.
    if (!IsRewardedReady()) LoadRewardedAd();
}

bool AdMobManager::ShowOpeningAd() {
    if (ShouldSkipForcedAdDisplay() || !_isInit || !_openingAd || !Net().CanShow(_openingAd)) return false;
    Net().Show(_openingAd);
    return true;
}

void AdMobManager::ShowOpeningAd(std::function<void()> onAdClosed) {
    _onOpeningAdCallback = std::move(onAdClosed);
    // As with the interstitial, the callback runs at once when no ad can be shown.
    if (!ShowOpeningAd()) RunOnce(_onOpeningAdCallback);
}

bool AdMobManager::IsOpeningAdReady() const {
    // With ads removed no opening ad will come, so the answer is yes and a caller waiting for one
    // isn't held up. ShowOpeningAd still returns false then.
    if (AdEntitlement::GetInstance().IsRemoved()) return true;
    return _openingAd && Net().CanShow(_openingAd);
}

bool AdMobManager::IsAdCooldownPassed(std::int64_t last_closed_ms, double cooldown_sec) const {
    // Compares in seconds, and the exact limit counts as passed: 30500 ms is 30.5 s, which passes
    // a cooldown of 30.
    return static_cast<double>(Now() - last_closed_ms) / 1000.0 >= cooldown_sec;
}

// ---- focus

void AdMobManager::OnApplicationFocus(bool focused) {
    // A full-screen ad can change the focus itself; that is not the player leaving the game.
    if (IsShowingFullScreenAd()) return;
    if (!focused) {
        _wasInBackground = true;
        _backgroundTime = Now();
        return;
    }
    // Focus gained without an earlier loss, as may happen at launch, is no return from the
    // background.
    if (!_wasInBackground) return;
    _wasInBackground = false;
    // Both waits must be over: the time since the last ad closed and the time spent away.
    if (IsAdCooldownPassed(_lastClosedTime, COOLDOWN_TIME) &&
        IsAdCooldownPassed(_backgroundTime, MIN_BACKGROUND_TIME))
        ShowOpeningAd();
}

// ---- hooks of other screens

void AdMobManager::StartUp(std::function<void()> done) {
    // Each step starts the next from its callback, which fixes the order: consent, tracking, ad
    // service. The lambdas are mutable because done is moved from one to the next; in a const
    // lambda std::move would copy it.
    AdMobGDPRManager::GetInstance().Init([done = std::move(done)]() mutable {
        AdMobATTManager::GetInstance().Init(
            [done = std::move(done)]() mutable { AdMobManager::GetInstance().Init(std::move(done)); });
    });
}

void AdMobManager::InstallLinks() {
    // Sets the hooks through which other screens reach the ads. The entitlement is looked up at
    // each call, so the answer is the current one and not that of the time of linking.
    PopupLv20::show_interstitial = [](std::function<void()> done) {
        ShowPlacementInterstitial(std::move(done));
    };
    CustomDataManager::is_ad_removal_owned = [] { return AdEntitlement::GetInstance().IsRemoved(); };
    CustomDataManager::restore_ad_removal = [] { AdEntitlement::GetInstance().RestoreRemoved(true); };
}

}  // namespace wobble
