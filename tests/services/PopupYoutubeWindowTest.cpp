// The video window: thumbnails load only for the rows in view and once each, reopening starts again,
// the links open the browser, and opening and closing it many times leaves no picture behind.
#include "services/PopupYoutubeWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/render/SceneRenderer.h"
#include "platform/render/SdlRenderContext.h"
#include "platform/scene/World.h"
#include "platform/ui/ScrollView.h"
#include "shell/PopupManager.h"
#include "tests/support/FakeBrowser.h"
#include "tests/support/FakeHttpClient.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/TestPictures.h"

namespace wobble {
namespace {

// Runs the video window against a fake HTTP client and a fake browser, with one small picture as
// the answer to every thumbnail request. Its own Frames hides the base version and keeps the
// answers in step with the requests; a test that wants requests left open or failed calls
// ScreenFixture::Frames by name.
class PopupYoutubeWindowTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        // The fakes and the local service address are in place before the base set-up, so no
        // request can leave for a real server.
        http = &fake;
        browser = &fake_browser;
        settings.service_url = "http://127.0.0.1:1";
        ScreenFixture::SetUp();
        PopupYoutubeWindow::Register();
        // A JPEG body of 320 by 180, made once and used for every answer.
        thumbnail = test::PictureBody(test::PictureKind::Jpeg, 320, 180);
    }
    void TearDown() override {
        PopupManager::UnregisterPopup(PopupYoutubeWindow::kName);
        ScreenFixture::TearDown();
    }
    // Frames that answer every thumbnail asked for so far.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Answers are counted against requests: with 3 asked and 0 answered the loop runs
            // three times, and then not again until a new row asks. Polling after it hands the
            // answers over before the frame is run.
            while (answered_ < fake.urls.size()) {
                fake.Answer(200, thumbnail);
                ++answered_;
            }
            Services::Http().Poll();
            ScreenFixture::Frames(1, 0.05);
        }
    }
    // Counts over all rows, in view or not, so an unexpected load outside the viewport shows up as
    // well.
    std::size_t Loaded(const PopupYoutubeWindow& w) {
        std::size_t n = 0;
        for (const YoutubeSlot* s : w.Slots()) n += s->isLoaded ? 1 : 0;
        return n;
    }
    ScrollView& Scroll(PopupYoutubeWindow& w) {
        return *w.node()->Find("root/scrollview")->GetComponent<ScrollView>();
    }

    test::FakeHttpClient fake;
    test::FakeBrowser fake_browser{loop};
    std::string thumbnail;
    std::size_t answered_ = 0;
};

TEST_F(PopupYoutubeWindowTest, OnlyTheRowsInViewLoadAndScrollingLoadsTheRestOnce) {
    PopupYoutubeWindow* w = PopupYoutubeWindow::Create();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Slots().size(), YoutubeManager::BEST_VIDEO.size());
    ASSERT_EQ(YoutubeManager::BEST_VIDEO.size(), 41u);
    Frames(30);  // mid-slide: what is in view is measured against the viewport, which slides along
    const std::size_t first = fake.urls.size();
    // A range, because rows partly in view may count; the point is that far fewer than the 41 rows
    // ask for a picture.
    EXPECT_GE(first, 2u);
    EXPECT_LE(first, 4u);
    EXPECT_EQ(fake.urls[0], "http://127.0.0.1:1/vi/" + YoutubeManager::BEST_VIDEO[0].id + "/mqdefault.jpg");
    EXPECT_EQ(Loaded(*w), first);
    const Node* thumb = w->Slots()[0]->node()->Find("btn/img_thumbnail");
    // Once loaded, the picture takes the place of the loading sign.
    EXPECT_TRUE(thumb->ActiveSelf());
    EXPECT_FALSE(w->Slots()[0]->node()->Find("btn/loading_mc")->ActiveSelf());

    Scroll(*w).SetNormalizedPosition({0, 0});  // the bottom end
    Frames(2);
    EXPECT_TRUE(w->Slots().back()->isLoaded);
    // Row 20 lies in the middle of the 41, so a jump from one end to the other passes it without
    // ever showing it.
    EXPECT_FALSE(w->Slots()[20]->isVisible) << "a row passed over by a jump is not loaded";
    const std::size_t after = fake.urls.size();
    Scroll(*w).SetNormalizedPosition({0, 1});
    // Up and down again with no new row coming into view, so the number of requests must stay as
    // it was.
    Scroll(*w).SetNormalizedPosition({0, 0});
    Frames(2);
    EXPECT_EQ(fake.urls.size(), after) << "each row loads once";

    // Reopening resets every row and loads what is in view again.
    w->Close();
    Frames(2);
    // Closing already clears the loaded flags, before the next showing.
    EXPECT_EQ(Loaded(*w), 0u);
    // The same window object is shown again, which is why its rows need resetting at all.
    ASSERT_EQ(PopupYoutubeWindow::Create(), w);
    Frames(30);
    // The second showing asks for as many pictures as the first did, so it starts at the top again
    // and not where the scrolling ended.
    EXPECT_EQ(fake.urls.size(), after + first);
}

TEST_F(PopupYoutubeWindowTest, ARowOpensItsVideoTheLinkTheSearchAndAFailedThumbnailKeepsLoading) {
    PopupYoutubeWindow* w = PopupYoutubeWindow::Create();
    ASSERT_NE(w, nullptr);
    // The base version runs a frame without answering, so the request is still open and can be
    // made to fail.
    ScreenFixture::Frames(1, 0.05);
    fake.Fail("offline");
    Services::Http().Poll();
    ScreenFixture::Frames(30, 0.05);
    YoutubeSlot* first = w->Slots()[0];
    EXPECT_FALSE(first->isLoaded);
    // The loading sign stays, since there is no picture to put in its place.
    EXPECT_TRUE(first->node()->Find("btn/loading_mc")->ActiveSelf());
    // The row works without its thumbnail: the click needs just the video id.
    first->OnClick();
    Tap(*w->node(), "root/btn_link");
    Frames(1);
    ASSERT_EQ(fake_browser.urls.size(), 2u);
    EXPECT_EQ(fake_browser.urls[0],
              YoutubeManager::VideoHost() + "/watch?v=" + YoutubeManager::BEST_VIDEO[0].id);
    // The search words are joined with a plus sign, as a query string needs.
    EXPECT_EQ(fake_browser.urls[1], YoutubeManager::VideoHost() + "/results?search_query=wobble+roo");
    Tap(*w->node(), "root/btn_close");
    EXPECT_FALSE(PopupManager::GetInstance().IsOpenedPopup());
}

// Drawn through the real renderer, 20 showings leave no decoded picture and no texture behind.
TEST_F(PopupYoutubeWindowTest, OpeningAndClosingTwentyTimesKeepsTheLiveTexturesFlat) {
    // The software renderer draws into this surface in memory, so the test needs no window.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 160, 284, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        // The inner block ends the context before the renderer is destroyed, since textures must
        // not outlive the renderer they belong to.
        SdlRenderContext ctx(renderer, FontSet{}, 0.25f);
        // Taken before the first showing, so pictures alive for other reasons do not count as
        // leaks.
        const long textures = DecodedPicture::LiveTextures(), pictures = DecodedPicture::LivePictures();
        long most_shown = 0;
        for (int round = 0; round < 20; ++round) {
            PopupYoutubeWindow* w = PopupYoutubeWindow::Create();
            ASSERT_NE(w, nullptr);
            // Every frame is drawn as well as updated, because textures come into being by
            // drawing.
            for (int f = 0; f < 24; ++f) {
                Frames(1);
                ctx.BeginFrame(0.25f);
                SceneRenderer::DrawWorld(World::Get(), ctx);
            }
            // Measured while the window is open and above the starting count, so it holds the
            // highest number of textures the window itself added.
            most_shown = std::max(most_shown, DecodedPicture::LiveTextures() - textures);
            w->Close();
            Frames(1);
            // Compared in every round and not just at the end, so the message names the first
            // showing that left something behind.
            EXPECT_EQ(DecodedPicture::LiveTextures(), textures) << "round " << round;
            EXPECT_EQ(DecodedPicture::LivePictures(), pictures) << "round " << round;
        }
        // Without this the test would also pass if nothing had ever been drawn.
        EXPECT_GE(most_shown, 2) << "the thumbnails were drawn";
    }
    // The renderer goes first, because it draws into the surface.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

}  // namespace
}  // namespace wobble
