// The cross promotion: which app the list and the counter choose, the popup that shows only with its
// picture and closes without one, the links it opens, and the per-run limit of the ad removal.
#include "services/CrossPromotion.h"

#include <gtest/gtest.h>

#include <set>

#include "monetisation/AdEntitlement.h"
#include "services/PopupCrossPromotion.h"
#include "shell/BackManager.h"
#include "shell/PopupManager.h"
#include "tests/support/FakeBrowser.h"
#include "tests/support/FakeHttpClient.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/TestPictures.h"

namespace wobble {
namespace {

// Stands in for the device's list of installed apps. It counts every question, repeated ones
// included, so a test can tell whether earlier answers were kept.
class FakeApps : public InstalledApps {
public:
    bool IsInstalled(const std::string& name) override {
        ++asked;
        return installed.count(name) > 0;
    }
    std::set<std::string> installed;
    int asked = 0;
};

// Four apps; "b" is installed in most tests.
const char* kList = R"([
 {"str": "a", "package": "pkg.a", "pic": "http://127.0.0.1:1/promo/a.png", "link": "market://details?id=pkg.a"},
 {"str": "b", "package": "pkg.b", "pic": "http://127.0.0.1:1/promo/b.png", "link": "https://store.example/b"},
 {"str": "c", "package": "pkg.c", "pic": "http://127.0.0.1:1/promo/c.png", "link": "https://store.example/c"},
 {"str": "d", "package": "pkg.d", "pic": "http://127.0.0.1:1/promo/d.png", "link": "https://store.example/d"}])";

class CrossPromotionTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        // The fakes and the service address are set before the base SetUp, so the screen is built
        // on top of them.
        http = &fake;
        browser = &fake_browser;
        apps = &fake_apps;
        settings.service_url = "http://127.0.0.1:1";
        ScreenFixture::SetUp();
        PopupCrossPromotion::Register();
        PrepareAnalytics();
        fake_apps.installed = {"pkg.b"};
    }
    void TearDown() override {
        // The popup was registered by name in SetUp, so it is taken out again here before the base
        // fixture is torn down.
        PopupManager::UnregisterPopup(PopupCrossPromotion::kName);
        ScreenFixture::TearDown();
    }
    // Hides the base version in order to poll the HTTP client before each frame, so an answer
    // given to the fake is delivered before the screen moves on.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Services::Http().Poll();
            ScreenFixture::Frames(1, 0.05);
        }
    }
    CrossPromotionManager& M() { return CrossPromotionManager::GetInstance(); }
    // Start, the list's answer, then the picture's.
    PopupCrossPromotion* StartWith(const std::string& list, long pic_status, std::string pic_body) {
        // The picture is requested only after the list has been handled, so a frame has to run
        // between the two answers. A pic_status of 0 leaves the picture unanswered, and the result
        // is null when no popup was opened.
        M().Start();
        fake.Answer(200, list);
        Frames(1);
        if (pic_status) fake.Answer(pic_status, std::move(pic_body));
        Frames(8);
        return M().popup;
    }
    bool Logged(const std::string& event) {
        return std::find(analytics.events.begin(), analytics.events.end(), event) != analytics.events.end();
    }

    test::FakeHttpClient fake;
    test::FakeBrowser fake_browser{loop};
    FakeApps fake_apps;
};

TEST_F(CrossPromotionTest, TheCounterWalksThroughTheAppsNotInstalledAndOkOpensTheShownOnesLink) {
    // Candidates a, c, d; a counter of 7 shows position 1 (c) and becomes 8; a negative one reads as 0.
    const std::pair<int, const char*> cases[] = {{7, "c"}, {8, "d"}, {-5, "a"}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        Services::Prefs().SetInt(CrossPromotionManager::kCounterKey, stored);
        PopupCrossPromotion* p = StartWith(kList, 200, test::PictureBody(test::PictureKind::Png, 260, 180));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Data().str, expected);
        // With three candidates, 8 gives position 2, which is d, and stores 9. The stored -5 is
        // read as 0, so it shows a and stores 1.
        EXPECT_EQ(Services::Prefs().GetInt(CrossPromotionManager::kCounterKey), std::max(stored, 0) + 1);
        EXPECT_EQ(CrossPromotionManager::list_filterd.size(), 3u);
        EXPECT_TRUE(p->Showing());
        const Node* img = p->node()->Find("root/image_content");
        EXPECT_EQ(img->size, (Vec2{260, 180})) << "shown at its pixel size";
        EXPECT_TRUE(Logged(std::string("CrossPromotion-") + expected));
        Tap(*p->node(), "root/btn_ok");
        Frames(2);
        ASSERT_FALSE(fake_browser.urls.empty());
        EXPECT_EQ(fake_browser.urls.back(), p->Data().link);
        EXPECT_TRUE(Logged(std::string("CrossPromotion-") + expected + "-click"));
        // OK also closes the popup, so the next round begins with none open.
        EXPECT_FALSE(PopupManager::GetInstance().IsOpenedPopup());
    }
    // The list address carries the local time in ticks, and the picture keeps plain http on this machine.
    ASSERT_GE(fake.urls.size(), 2u);
    EXPECT_EQ(fake.urls[0], "http://127.0.0.1:1/server/getpackagelist.php?dummy=" +
                                std::to_string(621355968000000000 + 1767225600000LL * 10000));
    // The first round had the counter at 7, so the first picture asked for is the one of c.
    EXPECT_EQ(fake.urls[1], "http://127.0.0.1:1/promo/c.png");
    // The first answer about an app is kept for the run.
    EXPECT_EQ(fake_apps.asked, 4);
}

TEST_F(CrossPromotionTest, APopupWithoutItsPictureClosesAndLeavesNothingOnTheBackStack) {
    const std::pair<long, std::string> pictures[] = {
        {404, ""},
        {200, "not a picture"},
        {200, test::PictureBody(test::PictureKind::Png, 1100, 40)},  // over the cap
    };
    // A missing picture, one that cannot be decoded and one that is too wide must all end alike.
    // The manager keeps its pointer to the popup after closing, so the closed state is read from
    // the node and the popup manager. An entry left on the back stack would belong to a popup that
    // is no longer there.
    for (const auto& [status, body] : pictures) {
        PopupCrossPromotion* p = StartWith(kList, status, body);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->node()->ActiveSelf()) << status;
        EXPECT_FALSE(PopupManager::GetInstance().IsOpenedPopup());
        EXPECT_EQ(BackManager::GetInstance().List().size(), 0u);
    }
}

TEST_F(CrossPromotionTest, OnlyHttpsAndStoreLinksAreOpened) {
    const std::pair<const char*, bool> links[] = {
        {"https://store.example/x", true}, {"market://details?id=pkg.x", true},
        {"http://store.example/x", false}, {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},     {"", false},
    };
    for (const auto& [link, opened] : links) {
        SCOPED_TRACE(link);
        // The fake browser keeps every address it was given, so it is emptied to make the count
        // below belong to this link alone.
        fake_browser.urls.clear();
        const std::string list =
            std::string(R"([{"str": "x", "package": "pkg.x", "pic": "http://127.0.0.1:1/p.png", "link": ")") +
            link + R"("}])";
        PopupCrossPromotion* p = StartWith(list, 200, test::PictureBody(test::PictureKind::Jpeg, 64, 64));
        ASSERT_NE(p, nullptr);
        p->OnClickOk();
        Frames(1);
        // The link comes from the downloaded list, so its scheme decides: https and market are
        // passed on, while http, javascript, file and an empty link are not. The popup closes in
        // both cases.
        EXPECT_EQ(fake_browser.urls.size(), opened ? 1u : 0u);
        EXPECT_FALSE(p->node()->ActiveSelf());
    }
    EXPECT_EQ(PromotionPictureUrl("http://cdn.example/p.png"), "https://cdn.example/p.png");
}

TEST_F(CrossPromotionTest, NothingOpensFromAFailedListAnEmptyOneOrOneThatCameTooLate) {
    fake_apps.installed = {"pkg.a", "pkg.b", "pkg.c", "pkg.d"};
    // An error status, broken JSON, an object in place of the array, an empty array, and a good
    // list whose four apps are all installed.
    const std::pair<long, const char*> answers[] = {
        {500, ""}, {200, "{oops"}, {200, R"({"items": []})"}, {200, "[]"}, {200, kList}};
    for (const auto& [status, body] : answers) {
        M().Start();
        fake.Answer(status, body);
        Frames(2);
        EXPECT_EQ(M().popup, nullptr) << body;
    }
    // The counter moves only when an app is shown, so a failed visit does not make the rotation
    // skip one.
    EXPECT_EQ(Services::Prefs().GetInt(CrossPromotionManager::kCounterKey), 0);
    // The player left the title before the list came.
    fake_apps.installed.clear();
    M().Start();
    // Cancel comes while the list request is still open, so the answer given next must not open a
    // popup over another screen.
    M().Cancel();
    fake.Answer(200, kList);
    Frames(2);
    EXPECT_EQ(M().popup, nullptr);
    EXPECT_FALSE(PopupManager::GetInstance().IsOpenedPopup());
}

TEST_F(CrossPromotionTest, WithTheAdRemovalOncePerRunAndAgainWhenItIsGone) {
    CrossPromotionSessionPolicy::Install();
    const auto png = test::PictureBody(test::PictureKind::Png, 32, 32);
    ASSERT_NE(StartWith(kList, 200, png), nullptr);  // not owned: every visit
    // Closing leaves the pointer set, so it is cleared by hand. A non-null result from the next
    // StartWith then has to be a new popup and not this one.
    M().popup->Close();
    M().popup = nullptr;
    ASSERT_NE(StartWith(kList, 200, png), nullptr);
    M().popup->Close();
    // The removal is switched on after popups were already shown in this run, and those showings
    // count: the next Start does not even request the list.
    AdEntitlement::GetInstance().SetRemoved(true);
    M().popup = nullptr;
    M().Start();
    EXPECT_EQ(fake.InFlight(), 0u) << "shown this run: not even asked";
    AdEntitlement::GetInstance().SetRemoved(false);
    // Losing the removal also clears the mark of having been shown, so the last start opens a
    // popup again within the same run.
    EXPECT_FALSE(CrossPromotionManager::_shownThisSession);
    EXPECT_NE(StartWith(kList, 200, png), nullptr);
}

TEST_F(CrossPromotionTest, ANewEntryWhileThePictureLoadsShowsItsOwnPictureAndLink) {
    M().Start();
    fake.Answer(200, kList);
    Frames(1);
    PopupCrossPromotion* p = M().popup;
    ASSERT_NE(p, nullptr);
    CrossPromotionData other{"z", "pkg.z", "http://127.0.0.1:1/promo/z.png", "https://store.example/z"};
    p->SetData(other);  // the first picture's request is dropped with it
    // This answers the request for the new entry's picture. Had the first request stayed alive,
    // its picture could end up beside the link of the other app.
    fake.Answer(200, test::PictureBody(test::PictureKind::Png, 40, 40));
    Frames(4);
    EXPECT_TRUE(p->Showing());
    EXPECT_EQ(fake.urls.back(), other.pic);
    p->OnClickOk();
    Frames(1);
    ASSERT_EQ(fake_browser.urls.size(), 1u);
    EXPECT_EQ(fake_browser.urls[0], other.link);
}

}  // namespace
}  // namespace wobble
