// The ad network on iOS: Google Mobile Ads (banner, interstitial, rewarded, app open), the User
// Messaging Platform for consent, App Tracking Transparency before the SDK starts, and the mediated
// network's consent flags.
#import <AppTrackingTransparency/AppTrackingTransparency.h>
#import <Network/Network.h>
#import <GoogleMobileAds/GoogleMobileAds.h>
#import <UIKit/UIKit.h>
#import <UnityAds/UnityAds.h>
#import <UserMessagingPlatform/UserMessagingPlatform.h>

#include <map>

#include "platform/Log.h"
#include "platform/mobile/MainThreadQueue.h"
#include "platform/mobile/PhoneAdNetwork.h"
#include "platform/mobile/ios/IosServices.h"

namespace wobble {
class IosAdNetwork;
}

// Forwards an ad's callbacks to the network by the ad's id.
@interface WobbleAdDelegate : NSObject <GADFullScreenContentDelegate, GADBannerViewDelegate>
@property(nonatomic) wobble::AdId adId;
@end

namespace wobble {

namespace {

IosAdNetwork* g_ads = nullptr;
}  // namespace

class IosAdNetwork : public PhoneAdNetwork {
public:
    IosAdNetwork() {
        g_ads = this;
        // Reachability: the network path monitor reports every change of route on the main queue.
        monitor_ = nw_path_monitor_create();
        nw_path_monitor_set_queue(monitor_, dispatch_get_main_queue());
        nw_path_monitor_set_update_handler(monitor_, ^(nw_path_t path) {
          if (g_ads) g_ads->reachable_ = nw_path_get_status(path) == nw_path_status_satisfied;
        });
        nw_path_monitor_start(monitor_);
    }
    ~IosAdNetwork() override {
        nw_path_monitor_cancel(monitor_);
        for (auto& entry : objects_) Release(entry.second);
        g_ads = nullptr;
    }

    bool IsNetworkAvailable() const override { return reachable_; }
    void Initialize(std::function<void()> done) override {
        auto start = [done = std::move(done)] {
            [[GADMobileAds sharedInstance] startWithCompletionHandler:^(GADInitializationStatus*) {
              MainThreadQueue::Post(done);
            }];
        };
        // iOS asks for tracking permission before the ad SDK may read the advertising identifier.
        if (@available(iOS 14, *)) {
            [ATTrackingManager requestTrackingAuthorizationWithCompletionHandler:^(ATTrackingManagerAuthorizationStatus) {
              dispatch_async(dispatch_get_main_queue(), ^{ start(); });
            }];
        } else {
            start();
        }
    }
    void Load(AdFormat format, const std::string& unit_id,
              std::function<void(AdId, const std::string&)> done) override {
        const AdId ad_id = Add(format, std::move(done));
        auto finish = [ad_id](id object, NSError* error) {
            MainThreadQueue::Post([ad_id, object, error = Text(error.localizedDescription)] {
                if (g_ads) g_ads->OnLoaded(ad_id, object, error);
            });
        };
        GADRequest* request = [GADRequest request];
        switch (format) {
            case AdFormat::Interstitial:
                [GADInterstitialAd loadWithAdUnitID:Ns(unit_id) request:request
                                  completionHandler:^(GADInterstitialAd* a, NSError* e) { finish(a, e); }];
                break;
            case AdFormat::Rewarded:
                [GADRewardedAd loadWithAdUnitID:Ns(unit_id) request:request
                              completionHandler:^(GADRewardedAd* a, NSError* e) { finish(a, e); }];
                break;
            case AdFormat::AppOpen:
                [GADAppOpenAd loadWithAdUnitID:Ns(unit_id) request:request
                             completionHandler:^(GADAppOpenAd* a, NSError* e) { finish(a, e); }];
                break;
            case AdFormat::Banner:
                MainThreadQueue::Post([ad_id] {
                    if (g_ads) g_ads->FinishLoad(ad_id, "a banner is created, not loaded");
                });
                break;
        }
    }
    AdId CreateBanner(const std::string& unit_id) override {
        const AdId ad_id = Add(AdFormat::Banner);
        UIViewController* vc = WobbleRootViewController();
        IosAd& ad = objects_[ad_id];
        ad.delegate = [[WobbleAdDelegate alloc] init];
        ad.delegate.adId = ad_id;
        const CGFloat width = vc.view.bounds.size.width;
        GADBannerView* banner =
            [[GADBannerView alloc] initWithAdSize:GADCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(width)];
        banner.adUnitID = Ns(unit_id);
        banner.rootViewController = vc;
        banner.delegate = ad.delegate;
        banner.hidden = YES;
        banner.translatesAutoresizingMaskIntoConstraints = NO;
        [vc.view addSubview:banner];
        [NSLayoutConstraint activateConstraints:@[
            [banner.centerXAnchor constraintEqualToAnchor:vc.view.centerXAnchor],
            [banner.bottomAnchor constraintEqualToAnchor:vc.view.safeAreaLayoutGuide.bottomAnchor],
        ]];
        ad.object = banner;
        return ad_id;
    }
    void LoadBanner(AdId banner) override {
        auto it = objects_.find(banner);
        if (it != objects_.end() && [it->second.object isKindOfClass:[GADBannerView class]])
            [(GADBannerView*)it->second.object loadRequest:[GADRequest request]];
    }
    void Show(AdId ad, std::function<void()> reward_earned) override {
        auto it = objects_.find(ad);
        if (it == objects_.end() || !BeginShow(ad, std::move(reward_earned))) return;
        id object = it->second.object;
        UIViewController* vc = WobbleRootViewController();
        if ([object isKindOfClass:[GADRewardedAd class]]) {
            [(GADRewardedAd*)object presentFromRootViewController:vc
                                         userDidEarnRewardHandler:^{
                                           MainThreadQueue::Post([ad] {
                                               if (g_ads) g_ads->Dispatch(ad, "reward", "", 0);
                                           });
                                         }];
        } else if ([object isKindOfClass:[GADInterstitialAd class]]) {
            [(GADInterstitialAd*)object presentFromRootViewController:vc];
        } else if ([object isKindOfClass:[GADAppOpenAd class]]) {
            [(GADAppOpenAd*)object presentFromRootViewController:vc];
        }
    }
    void Destroy(AdId ad) override {
        Forget(ad);
        if (auto it = objects_.find(ad); it != objects_.end()) {
            Release(it->second);
            objects_.erase(it);
        }
    }

    void RequestConsentInfoUpdate(bool under_age, std::function<void(const std::string&)> done) override {
        UMPRequestParameters* parameters = [[UMPRequestParameters alloc] init];
        parameters.tagForUnderAgeOfConsent = under_age;
        [UMPConsentInformation.sharedInstance
            requestConsentInfoUpdateWithParameters:parameters
                                 completionHandler:^(NSError* error) {
                                   MainThreadQueue::Post([done, e = Text(error.localizedDescription)] {
                                       if (done) done(e);
                                   });
                                 }];
    }
    ConsentStatus GetConsentStatus() const override {
        switch (UMPConsentInformation.sharedInstance.consentStatus) {
            case UMPConsentStatusNotRequired: return ConsentStatus::NotRequired;
            case UMPConsentStatusRequired: return ConsentStatus::Required;
            case UMPConsentStatusObtained: return ConsentStatus::Obtained;
            default: return ConsentStatus::Unknown;
        }
    }
    bool IsConsentFormAvailable() const override {
        return UMPConsentInformation.sharedInstance.formStatus == UMPFormStatusAvailable;
    }
    void LoadAndShowConsentFormIfRequired(std::function<void(const std::string&)> done) override {
        [UMPConsentForm loadAndPresentIfRequiredFromViewController:WobbleRootViewController()
                                                 completionHandler:^(NSError* error) {
                                                   MainThreadQueue::Post([done, e = Text(error.localizedDescription)] {
                                                       if (done) done(e);
                                                   });
                                                 }];
    }
    // As the consent form stored it (IAB TCF v2): purpose 1 is what personalised ads need.
    bool HasAdConsent() const override {
        const ConsentStatus status = GetConsentStatus();
        if (status == ConsentStatus::NotRequired) return true;
        NSString* purposes = [[NSUserDefaults standardUserDefaults] stringForKey:@"IABTCF_PurposeConsents"];
        return status == ConsentStatus::Obtained && [purposes hasPrefix:@"1"];
    }
    void SetMediationConsent(const std::string& key, bool value) override {
        UADSMetaData* meta = [[UADSMetaData alloc] init];
        [meta set:Ns(key) value:value ? @YES : @NO];
        [meta commit];
    }

    // ---- answers, on the game's thread
    void OnLoaded(AdId ad_id, id object, const std::string& error) {
        if (!Has(ad_id)) return;  // destroyed while loading
        if (!object) {
            FinishLoad(ad_id, error.empty() ? "no fill" : error);
            return;
        }
        IosAd& ad = objects_[ad_id];
        ad.object = object;
        ad.delegate = [[WobbleAdDelegate alloc] init];
        ad.delegate.adId = ad_id;
        GADPaidEventHandler paid = ^(GADAdValue* value) {
          const auto micros = static_cast<std::int64_t>(value.value.doubleValue * 1e6);
          MainThreadQueue::Post([ad_id, micros] {
              if (g_ads) g_ads->Dispatch(ad_id, "paid", "", micros);
          });
        };
        if ([object isKindOfClass:[GADInterstitialAd class]]) {
            ((GADInterstitialAd*)object).fullScreenContentDelegate = ad.delegate;
            ((GADInterstitialAd*)object).paidEventHandler = paid;
        } else if ([object isKindOfClass:[GADRewardedAd class]]) {
            ((GADRewardedAd*)object).fullScreenContentDelegate = ad.delegate;
            ((GADRewardedAd*)object).paidEventHandler = paid;
        } else if ([object isKindOfClass:[GADAppOpenAd class]]) {
            ((GADAppOpenAd*)object).fullScreenContentDelegate = ad.delegate;
            ((GADAppOpenAd*)object).paidEventHandler = paid;
        }
        FinishLoad(ad_id, "");
    }
    void OnBannerShown(AdId ad_id, float height_pt) {
        auto it = objects_.find(ad_id);
        if (it == objects_.end()) return;
        ((UIView*)it->second.object).hidden = NO;
        const CGSize screen = WobbleRootViewController().view.bounds.size;
        SetBannerHeight(ad_id, height_pt, screen.width, screen.height);
        Dispatch(ad_id, "loaded", "", 0);
    }

private:
    // The SDK's object for an ad and the delegate that forwards its callbacks.
    struct IosAd {
        id object = nil;
        WobbleAdDelegate* delegate = nil;
    };
    static void Release(IosAd& ad) {
        if ([ad.object isKindOfClass:[GADBannerView class]]) [(GADBannerView*)ad.object removeFromSuperview];
        ad.object = nil;
    }

    std::map<AdId, IosAd> objects_;
    nw_path_monitor_t monitor_ = nil;
    bool reachable_ = true;  // until the monitor's first answer
};

std::unique_ptr<AdNetwork> MakeIosAdNetwork() { return std::make_unique<IosAdNetwork>(); }

}  // namespace wobble

namespace {
void Forward(wobble::AdId ad_id, std::string event, std::string detail = "") {
    wobble::MainThreadQueue::Post([ad_id, event = std::move(event), detail = std::move(detail)] {
        if (wobble::g_ads) wobble::g_ads->Dispatch(ad_id, event, detail, 0);
    });
}
}  // namespace

@implementation WobbleAdDelegate
- (void)adWillPresentFullScreenContent:(id<GADFullScreenPresentingAd>)ad { Forward(self.adId, "opened"); }
- (void)adDidDismissFullScreenContent:(id<GADFullScreenPresentingAd>)ad { Forward(self.adId, "closed"); }
- (void)ad:(id<GADFullScreenPresentingAd>)ad didFailToPresentFullScreenContentWithError:(NSError*)error {
    Forward(self.adId, "failed_to_show", wobble::Text(error.localizedDescription));
}
- (void)adDidRecordImpression:(id<GADFullScreenPresentingAd>)ad { Forward(self.adId, "impression"); }
- (void)adDidRecordClick:(id<GADFullScreenPresentingAd>)ad { Forward(self.adId, "clicked"); }
- (void)bannerViewDidReceiveAd:(GADBannerView*)bannerView {
    const wobble::AdId ad_id = self.adId;
    const float height = bannerView.bounds.size.height > 0 ? bannerView.bounds.size.height : bannerView.adSize.size.height;
    wobble::MainThreadQueue::Post([ad_id, height] {
        if (wobble::g_ads) wobble::g_ads->OnBannerShown(ad_id, height);
    });
}
- (void)bannerView:(GADBannerView*)bannerView didFailToReceiveAdWithError:(NSError*)error {
    Forward(self.adId, "load_failed", wobble::Text(error.localizedDescription));
}
- (void)bannerViewDidRecordImpression:(GADBannerView*)bannerView { Forward(self.adId, "impression"); }
- (void)bannerViewDidRecordClick:(GADBannerView*)bannerView { Forward(self.adId, "clicked"); }
- (void)bannerViewWillPresentScreen:(GADBannerView*)bannerView { Forward(self.adId, "opened"); }
- (void)bannerViewDidDismissScreen:(GADBannerView*)bannerView { Forward(self.adId, "closed"); }
@end
