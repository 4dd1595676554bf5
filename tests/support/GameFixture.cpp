/*
 * Gives each test fresh game state by clearing process-wide managers and pointing the service
 * registry at the fixture's own members. SetUp installs those services before it resets, and
 * TearDown resets before it swaps in an empty set, so both resets run with the fixture's services
 * in place. During a test, time moves by hand through StepFrames, while StepUntil waits on the
 * wall clock.
 */
#include "tests/support/GameFixture.h"

#include <chrono>
#include <thread>

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/GoldTimer.h"
#include "economy/TimeSync.h"
#include "economy/UpgradeManager.h"
#include "missions/MissionTracker.h"
#include "missions/QuestStore.h"
#include "monetisation/IAPManager.h"
#include "monetisation/InAppString.h"
#include "monetisation/AD2xManager.h"
#include "monetisation/ADTimer.h"
#include "monetisation/AdEntitlement.h"
#include "monetisation/AdRewardManager.h"
#include "platform/Log.h"
#include "scene/CustomDataManager.h"
#include "services/CouponManager.h"
#include "services/CrossPromotion.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/NotificationManager.h"
#include "services/PopupCoupon.h"
#include "services/SoundManager.h"
#include "tutorial/TutoriHand.h"
#include "tutorial/TutorialMarks.h"

namespace wobble::test {

void ResetGameState() {
    TimeSync::Shutdown();
    GoldTimer::DestroyInstance();
    GoldManager::DestroyInstance();
    UpgradeManager::Unload();
    UpgradeManager::OnChange.Clear();
    UpgradeManager::OnNewSlot.Clear();
    FirebaseManager::GetInstance().Reset();
    TutorialMarks::Unload();
    TutoriHand::DestroyInstance();
    CustomDataManager::DestroyInstance();
    // These three hooks are static, so they are cleared by hand next to the instance; a hook left
    // set could call into an object of an earlier test.
    CustomDataManager::is_ad_removal_owned = nullptr;
    CustomDataManager::restore_ad_removal = nullptr;
    CustomDataManager::keep_purchases = nullptr;
    IAPManager::DestroyInstance();
    InAppString::Reset();
    GameData::IsDoubleEscape = false;
    GameData::IsUserEscape = false;
    ADTimer::Reset();
    AD2xManager::Reset();
    AdRewardManager::DestroyInstance();
    AdRewardManager::OnChange.Clear();
    AdEntitlement::GetInstance().OnChanged.Clear();
    // Assigning a default-constructed struct resets every link at once, so a link added to
    // EconomyLinks later needs no line here.
    Links() = EconomyLinks{};
    AchievementStore::Unload();
    MissionTracker::Changed.Clear();
    CouponManager::Unload();
    NotificationManager::Reset();
    CrossPromotionManager::ResetForTest();
    PopupCoupon::ready_coupon.clear();
}

void GameFixture::SetUp() {
    Log::SetQuiet(true);
    Install();
    ResetGameState();
}

void GameFixture::TearDown() {
    ResetGameState();
    // The installed set holds pointers to members such as loop and clock, which die with this
    // fixture; the empty set replaces them before they dangle.
    Services::Install(ServiceSet{});
    Log::SetQuiet(false);
}

void GameFixture::Install() {
    ServiceSet set;
    set.prefs = prefs;
    set.loop = &loop;
    set.clock = &clock;
    set.http = http;
    set.store = store;
    set.analytics = &analytics;
    set.audio = audio_device;
    set.vibration = vibration_device;
    set.share = share_sheet;
    set.ads = ad_network;
    set.sim = scenario;
    set.notifications = notifications;
    set.browser = browser;
    set.apps = apps;
    set.quit = quit;
    set.settings = settings;
    Services::Install(set);
}

void GameFixture::StepFrames(int n, double dt_sec) {
    for (int i = 0; i < n; ++i) {
        Services::Http().Poll();
        loop.Step(dt_sec);
    }
}

// Polls HTTP between checks but does not step the frame loop, so work that waits for a frame does
// not advance here. pred is tested before the deadline, so it runs at least once and a condition
// that already holds returns true without sleeping.
bool GameFixture::StepUntil(const std::function<bool()>& pred, double max_wall_sec) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_wall_sec);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Services::Http().Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void GameFixture::PrepareAnalytics() {
    FirebaseManager::GetInstance().InitializeFirebase();
}

}  // namespace wobble::test
