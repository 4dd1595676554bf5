#include "platform/mobile/PhoneAdNetwork.h"

#include <gtest/gtest.h>

#include "platform/Log.h"

namespace wobble {
namespace {

// The SDK side left out: only the bookkeeping both phones share.
class BookOnly : public PhoneAdNetwork {
public:
    using PhoneAdNetwork::Add;
    bool IsNetworkAvailable() const override { return true; }
    void Initialize(std::function<void()>) override {}
    void Load(AdFormat, const std::string&, std::function<void(AdId, const std::string&)>) override {}
    AdId CreateBanner(const std::string&) override { return Add(AdFormat::Banner); }
    void LoadBanner(AdId) override {}
    void Show(AdId ad, std::function<void()> reward) override { BeginShow(ad, std::move(reward)); }
    void Destroy(AdId ad) override { Forget(ad); }
    void RequestConsentInfoUpdate(bool, std::function<void(const std::string&)>) override {}
    ConsentStatus GetConsentStatus() const override { return ConsentStatus::Unknown; }
    bool IsConsentFormAvailable() const override { return false; }
    void LoadAndShowConsentFormIfRequired(std::function<void(const std::string&)>) override {}
    bool HasAdConsent() const override { return false; }
    void SetMediationConsent(const std::string&, bool) override {}
};

TEST(PhoneAdNetworkTest, AnAdShowsOnceAndPaysItsRewardOnce) {
    BookOnly ads;
    AdId loaded = 99;
    const AdId ad = ads.Add(AdFormat::Rewarded, [&](AdId id, const std::string&) { loaded = id; });
    EXPECT_FALSE(ads.CanShow(ad));  // still loading
    ads.FinishLoad(ad, "");
    EXPECT_EQ(loaded, ad);
    ASSERT_TRUE(ads.CanShow(ad));

    int rewards = 0, closed = 0;
    AdEvents events;
    events.closed = [&] { ++closed; };
    ads.Subscribe(ad, events);
    ads.Show(ad, [&] { ++rewards; });
    EXPECT_FALSE(ads.CanShow(ad));
    Log::SetQuiet(true);
    ads.Show(ad, [&] { rewards += 10; });  // a second show is refused, its reward never paid
    Log::SetQuiet(false);
    ads.Dispatch(ad, "reward", "", 0);
    ads.Dispatch(ad, "reward", "", 0);  // an SDK that reports twice pays once
    ads.Dispatch(ad, "closed", "", 0);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(closed, 1);

    ads.Destroy(ad);
    ads.Dispatch(ad, "closed", "", 0);  // late callbacks of a destroyed ad reach nobody
    EXPECT_EQ(closed, 1);
}

TEST(PhoneAdNetworkTest, AFailedLoadIsForgottenAndAnswersWithoutAnAd) {
    BookOnly ads;
    AdId answered = 99;
    std::string why;
    const AdId ad = ads.Add(AdFormat::Interstitial, [&](AdId id, const std::string& e) {
        answered = id;
        why = e;
    });
    ads.FinishLoad(ad, "no fill");
    EXPECT_EQ(answered, 0u);
    EXPECT_EQ(why, "no fill");
    EXPECT_FALSE(ads.CanShow(ad));
    ads.FinishLoad(ad, "");  // a late second answer changes nothing
    EXPECT_FALSE(ads.CanShow(ad));
}

TEST(PhoneAdNetworkTest, BannerHeightInCanvasUnitsOfTheLetterboxedCanvas) {
    struct Case {
        float height, w, h, canvas;
    } cases[] = {
        {100, 640, 1136, 100},    // the canvas's own size
        {150, 1080, 2400, 88.9f},  // a tall phone: the width decides (1080 / 640 pixels a unit)
        {90, 1536, 2048, 49.9f},   // a tablet: the height decides (2048 / 1136 pixels a unit)
        {50, 0, 0, 0},             // no screen yet
    };
    for (const auto& c : cases) {
        BookOnly ads;
        const AdId banner = ads.CreateBanner("unit");
        ads.SetBannerHeight(banner, c.height, c.w, c.h);
        EXPECT_NEAR(ads.BannerHeight(), c.canvas, 0.1f) << c.w << " x " << c.h;
        ads.Destroy(banner);
        EXPECT_EQ(ads.BannerHeight(), 0);
    }
}

}  // namespace
}  // namespace wobble
