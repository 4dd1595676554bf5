#include "progression/ViewEnding2.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "fever/FeverRain.h"
#include "platform/Assets.h"
#include "platform/DesktopWindow.h"
#include "platform/render/SdlRenderContext.h"
#include "platform/scene/World.h"
#include "platform/ui/Text.h"
#include "platform/video/FakeVideoPlayer.h"
#include "progression/CyclingRide.h"
#include "progression/Ending2Dark.h"
#include "progression/EndingChickVideos.h"
#include "scene/SceneGame.h"
#include "shell/GameSceneManager.h"
#include "tests/support/GameSceneFixture.h"
#include "tests/support/HeadlessWindow.h"

namespace wobble {
namespace {

// The game screen just after the story escape was bought (stage 4), with videos from a fake player.
class ViewEnding2Test : public test::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        VideoPlayer::SetFactory([] { return std::make_unique<FakeVideoPlayer>(); });
        // Today's attendance taken: the calendar button's pulsing red dot would lie over a video slot.
        memory_prefs.SetInt("attend-day-key", 999999);
        OpenGame(4, "ball1=3;quality1=4");
    }
    void TearDown() override {
        GameSceneFixture::TearDown();
        VideoPlayer::SetFactory(nullptr);
    }
    // Fever rain items falling in the ending now.
    static int RainItems(ViewEnding2& view) {
        std::vector<FeverRain*> items;
        view.node()->Find("rain")->GetComponentsInChildren(items, true);
        return static_cast<int>(items.size());
    }
};

// The darkening fades to black, hands over, grants the reward after its animation and waits for a tap;
// the escape ending then shows the keys that reward added, rains gold, and moves the stage to 5.
TEST_F(ViewEnding2Test, TheEscapeEndsInTheKeysItPaid) {
    int dimmed = 0, rewarded = 0, dark_ended = 0;
    Ending2Dark* dark = Ending2Dark::Create(game->node());
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(game->node()->Child(game->node()->ChildCount() - 1), dark->node());
    dark->Play([&] { ++rewarded, GoldManager::GetInstance().AddKey(10); },
               [&] {
                   ++dimmed;
                   CyclingRide::SetEndingPresentationHidden(*game, true);  // what the escape hides once dark
               },
               [&] { ++dark_ended; });
    Frames(36);  // 1.8 s
    EXPECT_EQ(dimmed, 0);
    Frames(3);
    EXPECT_EQ(dimmed, 1);
    EXPECT_EQ(rewarded, 0);
    Frames(72);  // the 3.5 s ride into the dark
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(dark->CurrentStep(), Ending2Dark::Step::WaitTap);
    Frames(40);
    EXPECT_EQ(dark_ended, 0);  // it waits for the tap
    Tap(*dark->node(), "btn_click");
    Frames(1);
    EXPECT_EQ(dark_ended, 1);
    EXPECT_EQ(dimmed, 1);
    EXPECT_EQ(rewarded, 1);

    ViewEnding2* view = ViewEnding2::Create(Area());
    ASSERT_NE(view, nullptr);
    int ended = 0;
    view->Play([&] { ++ended; });
    EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "ending2");
    EXPECT_FALSE(view->node()->Find("ending2")->ActiveSelf());
    Frames(8 * 20 + 4);
    ASSERT_EQ(view->CurrentStep(), ViewEnding2::Step::Message);
    EXPECT_FALSE(view->node()->Find("movie_chicks")->ActiveSelf());
    EXPECT_EQ(FakeVideoPlayer::live, 0);
    EXPECT_EQ(view->node()->Find("ending2/tf_msg")->GetComponent<Text>()->text, "You got 10 keys!");
    // The keys fly to a display the ending shows itself.
    EXPECT_TRUE(view->node()->Find("ending2/viewKey/tf_key")->ActiveInHierarchy());
    Frames(40);
    EXPECT_EQ(view->RainDropped(), 5);  // quality1 is bought: no early drop
    EXPECT_EQ(RainItems(*view), 5);
    // The thank-you coupon is offered until it is redeemed.
    Node* coupon = view->node()->Find("ending2/txt_ending_coupon");
    EXPECT_TRUE(coupon->ActiveSelf());
    EXPECT_EQ(coupon->GetComponent<Text>()->text, "Thanks for playing! Coupon code: THANKYOU");
    EXPECT_EQ(GameData::IsClear(), 4);
    Tap(*view->node(), "ending2/btn_ask_done");
    Frames(5);  // its fade
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(GameData::IsClear(), 5);
    EXPECT_EQ(Area()->ChildCount(), 0u);
}

// Right after a player escape the upgrades are reset: one item drops at once, five more with the keys.
TEST_F(ViewEnding2Test, APlayerEscapeDropsSixRainItems) {
    memory_prefs.SetString("UpgradeManager.data", "");
    UpgradeManager::Unload();
    ViewEnding2* view = ViewEnding2::Create(Area());
    ASSERT_NE(view, nullptr);
    view->Play(nullptr);
    EXPECT_EQ(view->RainDropped(), 1);
    view->ShowMessage();
    Frames(30);
    EXPECT_EQ(view->RainDropped(), 6);
    EXPECT_EQ(RainItems(*view), 6);
}

// Headless pictures of the wall about 7 s in with the real videos: four moving slots, the same pictures
// on every run, and nothing of the videos kept once the ending is gone.
TEST_F(ViewEnding2Test, TheVideoWallPlaysTheChickLoops) {
    VideoPlayer::SetFactory(nullptr);
    Assets::SetDir(std::string(WOBBLE_BINARY_DIR) + "/assets");
    std::string error;
    auto window = test::OpenHeadlessWindow(&error);
    ASSERT_TRUE(window) << error;
    const std::string dir = std::string(WOBBLE_BINARY_DIR) + "/screens/ending2_wall";
    std::filesystem::create_directories(dir);
    auto shoot = [&](const std::string& name) {
        window->Render();
        const std::string path = dir + "/" + name + ".png";
        EXPECT_TRUE(window->SaveScreenshot(path, &error)) << error;
        return IMG_Load(path.c_str());
    };
    // Where each slot's picture is on the canvas, a few pixels inside its edges.
    auto pixel_rect = [](const Node& n) {
        const Vec2 lo = n.LocalToWorld(n.RectMin()), hi = n.LocalToWorld(n.RectMin() + n.size);
        return SDL_Rect{static_cast<int>(lo.x + 320) + 4, static_cast<int>(568 - hi.y) + 4,
                        static_cast<int>(hi.x - lo.x) - 8, static_cast<int>(hi.y - lo.y) - 8};
    };
    auto run = [&](int take, SDL_Surface** a, SDL_Surface** b, std::vector<SDL_Rect>* rects) {
        ViewEnding2* view = ViewEnding2::Create(Area());
        ASSERT_NE(view, nullptr);
        view->Play(nullptr);
        auto* wall = view->node()->Find("movie_chicks")->GetComponent<EndingChickVideos>();
        // Real decoding runs on its own thread: let the files open before game time moves.
        for (int i = 0; i < 500 && wall->Preparing(); ++i) {
            SDL_Delay(5);
            Frames(1, 0);
        }
        Frames(140);  // 7 s
        *a = shoot("take" + std::to_string(take) + "_a");
        Frames(3);
        *b = shoot("take" + std::to_string(take) + "_b");
        for (int i = 1; rects && i <= 4; ++i)
            rects->push_back(pixel_rect(*wall->node()->Find("slot" + std::to_string(i) + "/img")));
        view->ShowMessage();
        Frames(1);
        view->node()->Destroy();
        Frames(1);
    };
    SDL_Surface *a1 = nullptr, *b1 = nullptr, *a2 = nullptr, *b2 = nullptr;
    std::vector<SDL_Rect> slots;
    run(1, &a1, &b1, &slots);
    for (int i = 0; i < 6; ++i) window->Render();
    EXPECT_EQ(static_cast<SdlRenderContext&>(window->Context()).PixelStreams(), 0u);
    run(2, &a2, &b2, nullptr);
    ASSERT_TRUE(a1 && b1 && a2 && b2);
    ASSERT_EQ(slots.size(), 4u);
    auto region = [](SDL_Surface* s, const SDL_Rect& r, long* bright) {
        std::string out;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        for (int y = r.y; y < r.y + r.h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + r.x * 4;
            out.append(reinterpret_cast<const char*>(row), r.w * 4);
            for (int x = 0; x < r.w * 4; x += 4) *bright += row[x] + row[x + 1] + row[x + 2] > 150 ? 1 : 0;
        }
        SDL_FreeSurface(rgba);
        return out;
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i + 1));
        long bright = 0, unused = 0;
        const std::string first = region(a1, slots[i], &bright);
        EXPECT_GT(bright, slots[i].w * slots[i].h / 2);   // a picture, not a black hole
        EXPECT_NE(first, region(b1, slots[i], &unused));  // it moves
        EXPECT_EQ(first, region(a2, slots[i], &unused));  // and repeats exactly
        EXPECT_EQ(region(b1, slots[i], &unused), region(b2, slots[i], &unused));
    }
    for (SDL_Surface* s : {a1, b1, a2, b2}) SDL_FreeSurface(s);
}

}  // namespace
}  // namespace wobble
