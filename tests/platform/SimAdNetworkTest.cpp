/*
 * Plays simulated ads through the fixture's ad network and follows them from load to show, close
 * and reward. Time moves only in the frames the test asks for, and taps go to the overlay's own
 * close button. The counters fed by the callbacks belong to the fixture object and add up over all
 * the ads shown in one test.
 */
#include "platform/SimAdNetwork.h"

#include <gtest/gtest.h>

#include "tests/support/SimAdsFixture.h"

namespace wobble {
namespace {

// A window without a scenario: the player closes the cards.
class SimAdNetworkTest : public test::SimAdsFixture {
protected:
    void SetUp() override {
        SimAdsFixture::SetUp();
        Start("{}", /*headless=*/false);
    }
    AdId Loaded(AdFormat format) {
        AdId got = 0;
        // The callback writes to a local variable, so it has to run within the second of frames
        // below. An id still at 0 counts as not loaded.
        ads->Load(format, "unit", [&got](AdId ad, const std::string&) { got = ad; });
        Seconds(1);
        EXPECT_NE(got, 0u);
        EXPECT_TRUE(ads->CanShow(got));
        return got;
    }
    // Shows the ad, counting its reward and close notices.
    void Show(AdId ad) {
        AdEvents events;
        events.closed = [this] { ++closed; };
        ads->Subscribe(ad, std::move(events));
        ads->Show(ad, [this] { ++rewards; });
        Frames(1);
    }
    void TapClose() { Tap(*ads->Overlay().Root()->Find("card"), "btn_close"); }
    Node* Close() { return ads->Overlay().Root()->Find("card/btn_close"); }
    int rewards = 0, closed = 0;
};

TEST_F(SimAdNetworkTest, ClosingARewardedCardEarlyForfeitsTheRewardAndWatchingItPaysOnce) {
    Show(Loaded(AdFormat::Rewarded));
    Seconds(2);
    ASSERT_TRUE(Close()->ActiveInHierarchy()) << "a rewarded ad can be closed at any time";
    TapClose();
    EXPECT_FALSE(ads->Overlay().CardShown());
    EXPECT_EQ(closed, 1);
    // This waits longer than the 8.2 seconds after which the second ad has paid, so a late reward
    // would show up.
    Seconds(10);
    EXPECT_EQ(rewards, 0);

    const AdId second = Loaded(AdFormat::Rewarded);
    Show(second);
    EXPECT_FALSE(ads->CanShow(second)) << "an ad shows once";
    Seconds(8.2);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(ads->Overlay().CardShown()) << "stays until the player closes it";
    TapClose();
    Seconds(1);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(Count("reward"), 1);
}

TEST_F(SimAdNetworkTest, AnInterstitialCanBeClosedOnlyOnceItsCountdownIsOver) {
    Show(Loaded(AdFormat::Interstitial));
    Seconds(1);
    EXPECT_FALSE(Close()->ActiveInHierarchy());
    Seconds(4.2);
    ASSERT_TRUE(Close()->ActiveInHierarchy());
    TapClose();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rewards, 0);
}

}  // namespace
}  // namespace wobble
