// The rest of the phone on iOS: local notifications (UNUserNotificationCenter), the share sheet
// (UIActivityViewController), the browser, Firebase Analytics, haptics, and OpenPhonePlatform, which puts
// them together with the ad network and the store.
#import <FirebaseAnalytics/FirebaseAnalytics.h>
#import <FirebaseCore/FirebaseCore.h>
#import <UIKit/UIKit.h>
#import <UserNotifications/UserNotifications.h>

#include <algorithm>
#include <map>

#include "platform/Log.h"
#include "platform/mobile/MainThreadQueue.h"
#include "platform/mobile/ios/IosServices.h"

namespace wobble {
class IosNotifications;
namespace {
IosNotifications* g_notifications = nullptr;
NSString* const kTappedKey = @"wobble.notification.tapped";

LocalNotification FromRequest(UNNotificationRequest* request) {
    LocalNotification n;
    NSDictionary* info = request.content.userInfo;
    n.id = [info[@"id"] intValue];
    n.title = Text(request.content.title);
    n.text = Text(request.content.body);
    n.data = Text(info[@"data"]);
    n.fire_utc_ms = [info[@"fire_utc_ms"] longLongValue];
    return n;
}
}  // namespace
}  // namespace wobble

// Set as the notification centre's delegate as the app finishes launching (before SDL_main runs), so a
// tap that launched the app is not missed.
@interface WobbleNotificationDelegate : NSObject <UNUserNotificationCenterDelegate>
@end

UIViewController* WobbleRootViewController() {
    for (UIScene* scene in UIApplication.sharedApplication.connectedScenes) {
        if (![scene isKindOfClass:[UIWindowScene class]]) continue;
        for (UIWindow* window in ((UIWindowScene*)scene).windows)
            if (window.isKeyWindow) return window.rootViewController;
    }
    return UIApplication.sharedApplication.windows.firstObject.rootViewController;
}

namespace wobble {

class IosNotifications : public NotificationService {
public:
    IosNotifications() {
        g_notifications = this;
        // What earlier runs left pending, for Pending().
        [UNUserNotificationCenter.currentNotificationCenter
            getPendingNotificationRequestsWithCompletionHandler:^(NSArray<UNNotificationRequest*>* requests) {
              std::vector<LocalNotification> found;
              for (UNNotificationRequest* r in requests) found.push_back(FromRequest(r));
              MainThreadQueue::Post([found] {
                  if (!g_notifications) return;
                  for (const auto& n : found) g_notifications->pending_.emplace(n.id, n);
              });
            }];
    }
    ~IosNotifications() override { g_notifications = nullptr; }

    // iOS has no channels; the app's notification settings are its one "channel".
    void SetupChannel(const NotificationChannel&) override {}
    void RequestPermission(std::function<void(bool)> done) override {
        [UNUserNotificationCenter.currentNotificationCenter
            requestAuthorizationWithOptions:(UNAuthorizationOptionAlert | UNAuthorizationOptionSound |
                                             UNAuthorizationOptionBadge)
                          completionHandler:^(BOOL granted, NSError*) {
                            MainThreadQueue::Post([done, granted] {
                                if (done) done(granted);
                            });
                          }];
    }
    void Schedule(const LocalNotification& n) override {
        UNMutableNotificationContent* content = [[UNMutableNotificationContent alloc] init];
        content.title = Ns(n.title);
        content.body = Ns(n.text);
        content.sound = UNNotificationSound.defaultSound;
        content.userInfo = @{@"id" : @(n.id), @"data" : Ns(n.data), @"fire_utc_ms" : @(n.fire_utc_ms)};
        // A calendar trigger at the instant's date in the device's calendar and zone.
        NSDate* when = [NSDate dateWithTimeIntervalSince1970:n.fire_utc_ms / 1000.0];
        NSDateComponents* parts = [NSCalendar.currentCalendar
            components:(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour |
                        NSCalendarUnitMinute | NSCalendarUnitSecond | NSCalendarUnitTimeZone)
              fromDate:when];
        UNCalendarNotificationTrigger* trigger = [UNCalendarNotificationTrigger triggerWithDateMatchingComponents:parts
                                                                                                          repeats:NO];
        UNNotificationRequest* request =
            [UNNotificationRequest requestWithIdentifier:Ns(std::to_string(n.id)) content:content trigger:trigger];
        pending_[n.id] = n;
        const int nid = n.id;
        [UNUserNotificationCenter.currentNotificationCenter addNotificationRequest:request
                                                             withCompletionHandler:^(NSError* error) {
                                                               if (!error) return;
                                                               MainThreadQueue::Post([nid] {
                                                                   Log::Warn("notifications", "iOS refused notification " + std::to_string(nid));
                                                                   if (g_notifications) g_notifications->pending_.erase(nid);
                                                               });
                                                             }];
    }
    void Cancel(int nid) override {
        NSArray* ids = @[ Ns(std::to_string(nid)) ];
        [UNUserNotificationCenter.currentNotificationCenter removePendingNotificationRequestsWithIdentifiers:ids];
        [UNUserNotificationCenter.currentNotificationCenter removeDeliveredNotificationsWithIdentifiers:ids];
        pending_.erase(nid);
    }
    std::vector<LocalNotification> Pending() const override {
        std::vector<LocalNotification> out;
        for (const auto& entry : pending_) out.push_back(entry.second);
        return out;
    }
    void LastResponded(std::function<void(std::optional<LocalNotification>)> done) override {
        NSDictionary* tapped = [NSUserDefaults.standardUserDefaults dictionaryForKey:kTappedKey];
        std::optional<LocalNotification> answer;
        if (tapped) {
            LocalNotification n;
            n.id = [tapped[@"id"] intValue];
            n.title = Text(tapped[@"title"]);
            n.text = Text(tapped[@"text"]);
            n.data = Text(tapped[@"data"]);
            n.fire_utc_ms = [tapped[@"fire_utc_ms"] longLongValue];
            answer = n;
        }
        MainThreadQueue::Post([done = std::move(done), answer] {
            if (done) done(answer);
        });
    }
    void ClearBadge() override {
        if (@available(iOS 16, *)) [UNUserNotificationCenter.currentNotificationCenter setBadgeCount:0 withCompletionHandler:nil];
    }

    void OnArrived(const LocalNotification& n) {
        pending_.erase(n.id);
        OnReceived.Invoke(n);
    }

private:
    std::map<int, LocalNotification> pending_;
};

namespace {

class IosShareSheet : public ShareSheet {
public:
    void ShareUrl(const std::string& url, std::function<void(bool)> done) override {
        NSURL* link = [NSURL URLWithString:Ns(url)];
        UIViewController* vc = WobbleRootViewController();
        if (!link || !vc) {
            MainThreadQueue::Post([done] { if (done) done(false); });
            return;
        }
        UIActivityViewController* sheet = [[UIActivityViewController alloc] initWithActivityItems:@[ link ]
                                                                            applicationActivities:nil];
        sheet.completionWithItemsHandler = ^(UIActivityType, BOOL completed, NSArray*, NSError*) {
          MainThreadQueue::Post([done, completed] {
              if (done) done(completed);
          });
        };
        // On an iPad the sheet is a popover and needs an anchor.
        sheet.popoverPresentationController.sourceView = vc.view;
        sheet.popoverPresentationController.sourceRect =
            CGRectMake(CGRectGetMidX(vc.view.bounds), CGRectGetMidY(vc.view.bounds), 1, 1);
        [vc presentViewController:sheet animated:YES completion:nil];
    }
};

class IosBrowser : public Browser {
public:
    void OpenUrl(const std::string& url, std::function<void(bool)> done) override {
        std::string why;
        NSURL* link = IsAllowedBrowserUrl(url, &why) ? [NSURL URLWithString:Ns(url)] : nil;
        if (!link) {
            Log::Warn("browser", "refused a link: " + (why.empty() ? std::string("not a URL") : why));
            MainThreadQueue::Post([done] { if (done) done(false); });
            return;
        }
        [UIApplication.sharedApplication openURL:link
                                         options:@{}
                               completionHandler:^(BOOL success) {
                                 MainThreadQueue::Post([done, success] {
                                     if (done) done(success);
                                 });
                               }];
    }
};

// Firebase takes names of letters, digits and underscores; the game's kebab-case dashes become underscores.
NSString* FirebaseName(const std::string& name) {
    std::string out = name;
    std::replace(out.begin(), out.end(), '-', '_');
    return Ns(out);
}

class IosAnalytics : public AnalyticsService {
public:
    void CheckAndFixDependencies(std::function<void(bool)> done) override {
        // Configured from GoogleService-Info.plist in the bundle; without it analytics stays off.
        const bool has_config = [[NSBundle mainBundle] pathForResource:@"GoogleService-Info" ofType:@"plist"] != nil;
        if (has_config && ![FIRApp defaultApp]) [FIRApp configure];
        ready_ = has_config;
        if (!has_config) Log::Warn("analytics", "GoogleService-Info.plist is not in the app; events are not sent");
        MainThreadQueue::Post([done, ok = ready_] {
            if (done) done(ok);
        });
    }
    void LogEvent(const std::string& name) override {
        if (ready_) [FIRAnalytics logEventWithName:FirebaseName(name) parameters:nil];
    }
    void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) override {
        if (ready_) [FIRAnalytics logEventWithName:FirebaseName(name) parameters:@{FirebaseName(parameter) : Ns(value)}];
    }

private:
    bool ready_ = false;
};

// An iPhone's Taptic Engine plays impacts, not timed pulses: the amplitude picks the intensity and a
// long pulse plays as the heavy impact.
class IosHaptics : public Vibration {
public:
    bool Available() override { return true; }
    void Vibrate(int duration_ms, int amplitude) override {
        const UIImpactFeedbackStyle style = duration_ms >= 300 ? UIImpactFeedbackStyleHeavy : UIImpactFeedbackStyleMedium;
        UIImpactFeedbackGenerator* generator = [[UIImpactFeedbackGenerator alloc] initWithStyle:style];
        [generator impactOccurredWithIntensity:std::clamp(amplitude, 1, 255) / 255.0];
    }
};

// Package names are Android's; an iPhone answers that none is installed.
class IosInstalledApps : public InstalledApps {
public:
    bool IsInstalled(const std::string&) override { return false; }
};

// iOS apps do not end themselves (Apple's guidelines): the request is logged and the game stays.
class IosQuit : public AppQuit {
public:
    void Quit() override { Log::Info("app", "the player asked to quit; iOS apps are left with the home gesture"); }
};

}  // namespace

PhonePlatform OpenPhonePlatform() {
    PhonePlatform p;
    p.ads = MakeIosAdNetwork();
    p.store = MakeIosStore();
    p.notifications = std::make_unique<IosNotifications>();
    p.share = std::make_unique<IosShareSheet>();
    p.browser = std::make_unique<IosBrowser>();
    p.analytics = std::make_unique<IosAnalytics>();
    p.vibration = std::make_unique<IosHaptics>();
    p.apps = std::make_unique<IosInstalledApps>();
    p.quit = std::make_unique<IosQuit>();
    p.assets_dir = Text([[NSBundle mainBundle].resourcePath stringByAppendingPathComponent:@"assets"]);
    // libcurl on iOS uses the bundled certificates, the same list the desktop trusts.
    p.ca_bundle_path = p.assets_dir + "/certs/ca-certificates.crt";
    p.receipt_check = IosReceiptHolds;
    return p;
}

}  // namespace wobble

@implementation WobbleNotificationDelegate
+ (void)load {
    static WobbleNotificationDelegate* delegate;
    [NSNotificationCenter.defaultCenter addObserverForName:UIApplicationDidFinishLaunchingNotification
                                                    object:nil
                                                     queue:nil
                                                usingBlock:^(NSNotification*) {
                                                  delegate = [[WobbleNotificationDelegate alloc] init];
                                                  UNUserNotificationCenter.currentNotificationCenter.delegate = delegate;
                                                }];
}
// Due while the game runs: shown as a banner, and the game hears of it.
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions))completionHandler {
    const wobble::LocalNotification n = wobble::FromRequest(notification.request);
    wobble::MainThreadQueue::Post([n] {
        if (wobble::g_notifications) wobble::g_notifications->OnArrived(n);
    });
    completionHandler(UNNotificationPresentationOptionBanner | UNNotificationPresentationOptionSound);
}
// Tapped: kept until another is tapped, as the game asks for it (LastResponded).
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
    didReceiveNotificationResponse:(UNNotificationResponse*)response
             withCompletionHandler:(void (^)(void))completionHandler {
    UNNotificationContent* c = response.notification.request.content;
    [NSUserDefaults.standardUserDefaults setObject:@{
        @"id" : c.userInfo[@"id"] ?: @0,
        @"title" : c.title ?: @"",
        @"text" : c.body ?: @"",
        @"data" : c.userInfo[@"data"] ?: @"",
        @"fire_utc_ms" : c.userInfo[@"fire_utc_ms"] ?: @0
    }
                                            forKey:wobble::kTappedKey];
    completionHandler();
}
@end
