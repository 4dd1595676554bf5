/*
 * Drives the ad manager through a simulated network, where each scenario text decides how loads
 * and shows turn out. Most tests start the ads, make one request, let frames run and then compare
 * callback counts with the events that the network logged. Two clocks matter: frames carry the
 * shows, the grace second and the reload delays, while the device clock decides the spacing of
 * interstitials and the time spent away from the app. Tests move the device clock by hand, which
 * lets them hit a limit to the millisecond.
 */
#include "monetisation/AdMobManager.h"

#include <gtest/gtest.h>

#include "economy/GameData.h"
#include "monetisation/ADTimer.h"
#include "monetisation/AdEntitlement.h"
#include "shell/BackManager.h"
#include "platform/scene/World.h"
#include "tests/support/SimAdsFixture.h"

namespace wobble {
namespace {

using test::SimAdsFixture;

class AdMobManagerTest : public SimAdsFixture {
protected:
    AdMobManager& Ads() { return AdMobManager::GetInstance(); }
    // One rewarded request and how often each of its callbacks ran.
    struct Outcome {
        int rewards = 0;
        int failures = 0;
    };
    Outcome WatchRewarded() {
        Outcome o;
        Ads().ShowRewardedAd(
            "ad_gem", [&o] { ++o.rewards; }, [&o] { ++o.failures; });
        // Covers the ad itself, its close, the latest reward notice in use and the loading of the
        // next ad, which the caller checks afterwards.
        Seconds(20);
        return o;
    }
};

TEST_F(AdMobManagerTest, EveryRewardedOutcomeRunsExactlyOneCallbackOnce) {
    // Rewards and failures add up to 1 in each row: a player is never left without an answer and
    // never gets two.
    struct Case {
        const char* show;
        int rewards, failures;
    } cases[] = {
        {"ok", 1, 0},
        {"skip", 0, 1},
        {"fail_show", 0, 1},
        {"late_reward:0.5", 1, 0},  // the notice after the close, within the grace second
        {"late_reward:3", 0, 1},    // too late: the request has failed and the notice is ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        World::Get().Reset();
        Start(std::string(R"({"ads": {"rewarded": {"show": ")") + c.show + "\"}}}");
        StartAds();
        ASSERT_TRUE(Ads().IsRewardedReady());
        const Outcome o = WatchRewarded();
        EXPECT_EQ(o.rewards, c.rewards);
        EXPECT_EQ(o.failures, c.failures);
        EXPECT_EQ(Ads().type, "ad_gem");
        EXPECT_TRUE(Ads().IsRewardedReady()) << "the next rewarded ad is loaded";
    }
}

TEST_F(AdMobManagerTest, ARewardedShowWithoutAnAdFailsAtOnceAndANewRequestEndsAnUnresolvedOne) {
    Start(R"({"ads": {"rewarded": {"load": "no_fill", "show": "skip"}}})");
    int failures = 0;
    // The ads were not started, so the failure has to come inside the call; no frame runs before
    // it is checked.
    Ads().ShowRewardedAd([] { FAIL() << "no ad, no reward"; }, [&] { ++failures; });
    EXPECT_EQ(failures, 1) << "not initialised: refused in the call";

    World::Get().Reset();
    Start(R"({"ads": {"rewarded": {"show": "skip"}}})");
    StartAds();
    int first_failed = 0, second_failed = 0;
    Ads().ShowRewardedAd([] {}, [&] { ++first_failed; });
    // Closed (skipped) after 1.5 s; the grace second runs when the next request comes.
    Seconds(1.6);
    // The ad closed without a reward 0.1 s ago, but a late notice could still arrive within the
    // grace second, so no failure is reported yet.
    EXPECT_EQ(first_failed, 0);
    Ads().ShowRewardedAd([] {}, [&] { ++second_failed; });
    EXPECT_EQ(first_failed, 1) << "the open request ends first";
    Seconds(20);
    // Still 1 after the grace second of the first request has passed: a request that was ended
    // early must not fail again.
    EXPECT_EQ(first_failed, 1);
    EXPECT_EQ(second_failed, 1);
}

TEST_F(AdMobManagerTest, AFailedInterstitialStillRunsTheClosedCallbackAndReloads) {
    Start(R"({"ads": {"interstitial": {"show": "fail_show"}}})");
    StartAds();
    ASSERT_TRUE(Ads().IsInterstitialReady());
    int closed = 0;
    // The caller's next step hangs on this callback, so it has to run even though no ad appeared.
    Ads().ShowInterstitialAd([&] { ++closed; });  // e.g. the data reset
    Seconds(1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Ads().IsInterstitialReady());
    Seconds(31);
    EXPECT_TRUE(Ads().IsInterstitialReady()) << "reloaded 30 s after the failed show";
    EXPECT_EQ(closed, 1);
}

TEST_F(AdMobManagerTest, InterstitialPlacementsAreSpacedByMoreThanAMinuteOfUtcTime) {
    GameData::SetIsClear(2);
    Start("{}");
    StartAds();
    int after = 0;
    AdMobManager::ShowPlacementInterstitial([&] { ++after; });
    EXPECT_EQ(after, 0) << "shown: waits for the close";
    Seconds(6);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(Count("show", "interstitial"), 1);
    Seconds(31);  // the next one is loaded
    ASSERT_TRUE(Ads().IsInterstitialReady());

    // Frames do not move the device clock, so this is exactly 60000 ms after the show. The gap has
    // to be longer than that.
    clock.AdvanceMs(60000);
    AdMobManager::ShowPlacementInterstitial([&] { ++after; });
    EXPECT_EQ(after, 2) << "exactly a minute: still skipped, at once";
    clock.AdvanceMs(-3600000);  // the player sets the clock back an hour
    // This question is also where the step back is noticed. The wait counts from the new time on;
    // kept against the old time of the last show, it would take more than another hour.
    EXPECT_FALSE(ADTimer::IsReady());
    clock.AdvanceMs(60001);
    EXPECT_TRUE(ADTimer::IsReady()) << "a clock set back costs one minute, not an hour";
    AdMobManager::ShowPlacementInterstitial([&] { ++after; });
    Seconds(6);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(Count("show", "interstitial"), 2);
}

TEST_F(AdMobManagerTest, TheFirstRunNeverGetsAPlacementInterstitial) {
    GameData::SetIsClear(1);
    Start("{}");
    StartAds();
    int after = 0;
    AdMobManager::ShowPlacementInterstitial([&] { ++after; });
    // A placement that is skipped goes on at once, without waiting for a frame.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(Count("show", "interstitial"), 0);
}

TEST_F(AdMobManagerTest, FailedLoadsBackOffAndStopAfterTen) {
    // A list answers one load after the other: the first rewarded load finds no ad, the second
    // does.
    Start(R"({"ads": {"opening": {"load": "no_fill"}, "interstitial": {"load": "no_fill"},
               "rewarded": {"load": ["no_fill", "ok"]}}})");
    StartAds();
    EXPECT_EQ(Count("load", "interstitial"), 1);
    EXPECT_FALSE(Ads().IsRewardedReady());
    Seconds(2.5);
    EXPECT_EQ(Count("load", "interstitial"), 2) << "again after 2 s";
    EXPECT_TRUE(Ads().IsRewardedReady()) << "a rewarded no-fill is retried too";
    Seconds(4);
    EXPECT_EQ(Count("load", "interstitial"), 3) << "then after 4 s";
    // Ten loads have nine waits between them: 2 + 4 + 8 + 16 + 32 and four times 60 s make 302 s.
    // An eleventh load would come at 362 s, well within the time run here, so a count of 10 shows
    // that the retries have stopped.
    Seconds(400, 0.25);
    EXPECT_EQ(Count("load", "interstitial"), 10) << "2, 4, 8, 16, 32, then 60 s, ten loads in all";
}

TEST_F(AdMobManagerTest, OwnedAdRemovalLoadsOnlyRewardedAdsAndBuyingItTakesTheBannerAway) {
    memory_prefs.SetInt("ad_removed", 1);
    Start("{}");
    StartAds();
    Ads().LoadBanner();
    Seconds(1);
    EXPECT_EQ(Count("load", "banner") + Count("load", "interstitial") + Count("load", "opening"), 0);
    EXPECT_TRUE(Ads().IsRewardedReady());
    EXPECT_FALSE(Ads().IsEnable());
    // Reported as ready although no opening ad was loaded, so that a splash waiting for it can go
    // on; showing one is then refused.
    EXPECT_TRUE(Ads().IsOpeningAdReady()) << "nothing to wait for on the splash";
    EXPECT_FALSE(Ads().ShowOpeningAd());

    World::Get().Reset();
    memory_prefs.DeleteAll();
    Start("{}");
    StartAds();
    Ads().LoadBanner();
    Seconds(1);
    ASSERT_TRUE(ads->Overlay().BannerShown());
    // Bought while the banner is up: the banner and the loaded interstitial are gone as soon as
    // the call returns, with no frame in between, and the rewarded ad stays.
    AdEntitlement::GetInstance().SetRemoved(true);
    EXPECT_FALSE(ads->Overlay().BannerShown());
    EXPECT_FALSE(Ads().IsInterstitialReady());
    EXPECT_TRUE(Ads().IsRewardedReady());
    EXPECT_EQ(memory_prefs.GetInt("ad_removed"), 1);
}

TEST_F(AdMobManagerTest, AFullScreenAdTakesTheBackKeyWhileItShows) {
    Start("{}");
    StartAds();
    int empty = 0;
    ScopedConnection c = BackManager::GetInstance().OnBackListEmpty.Add([&] { ++empty; });
    ASSERT_TRUE(Ads().ShowOpeningAd());
    Frames(2);
    BackManager::GetInstance().HandleBackKey();
    EXPECT_EQ(empty, 0) << "the title does not offer to quit under the ad";
    // The ad closes within this time and gives the key back, so the next press reaches the empty
    // back list.
    Seconds(6);
    BackManager::GetInstance().HandleBackKey();
    EXPECT_EQ(empty, 1);
}

TEST_F(AdMobManagerTest, AResumeOpeningAdNeedsThirtySecondsAway) {
    Start("{}");
    StartAds();
    clock.AdvanceMs(10000);  // well past the start-up's cooldown
    // Thirty seconds exactly are enough here, unlike the interstitial gap, where the exact minute
    // is still refused.
    for (const auto& [away_ms, shown] : {std::pair{29000, false}, std::pair{30000, true}}) {
        SCOPED_TRACE(away_ms);
        loop.SetFocused(false);
        clock.AdvanceMs(away_ms);
        loop.SetFocused(true);
        Frames(2);
        EXPECT_EQ(ads->Overlay().CardShown(), shown);
    }
    Seconds(6);  // closes
    loop.SetFocused(false);
    clock.AdvanceMs(40000);
    // Frames go on without focus, so the ad used up by the last show is replaced before the player
    // returns.
    Seconds(1);  // the next one loads
    loop.SetFocused(true);
    Frames(2);
    EXPECT_TRUE(ads->Overlay().CardShown());
}

}  // namespace
}  // namespace wobble
