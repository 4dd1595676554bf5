#include "progression/EndingChickVideos.h"

#include <gtest/gtest.h>

#include "platform/scene/World.h"
#include "platform/video/FakeVideoPlayer.h"
#include "platform/video/RawImage.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

class EndingChickVideosTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        FakeVideoPlayer::fail = FakeVideoPlayer::never_prepared = false;
        VideoPlayer::SetFactory([] { return std::make_unique<FakeVideoPlayer>(); });
        Node* wall = World::Get().SceneRoot().CreateChild("movie_chicks");
        for (int i = 1; i <= 4; ++i) wall->CreateChild("slot" + std::to_string(i))->CreateChild("img");
        videos = wall->AddComponent<EndingChickVideos>();
    }
    void TearDown() override {
        ScreenFixture::TearDown();
        VideoPlayer::SetFactory(nullptr);
        FakeVideoPlayer::fail = FakeVideoPlayer::never_prepared = false;
    }
    Node* Img(int i) { return videos->node()->Find("slot" + std::to_string(i + 1) + "/img"); }
    int VisibleImages() {
        int n = 0;
        for (int i = 0; i < 4; ++i) n += Img(i)->ActiveInHierarchy() ? 1 : 0;
        return n;
    }
    EndingChickVideos* videos = nullptr;
    int done = 0;
};

TEST(EndingChickVideosPathTest, LocationsAreFileUrlsWithSlashes) {
    const struct {
        const char *dir, *rel, *want;
    } cases[] = {
        {"/opt/game/assets", "videos/a.mp4", "file:///opt/game/assets/videos/a.mp4"},
        {"C:\\Game\\assets", "videos\\a.mp4", "file://C:/Game/assets/videos/a.mp4"},
        {"jar:file:///base.apk!/assets", "videos/a.mp4", "jar:file:///base.apk!/assets/videos/a.mp4"}};
    for (const auto& c : cases) EXPECT_EQ(EndingChickVideos::VideoLocation(c.dir, c.rel), c.want) << c.dir;
}

// The slots come up at 0, 2, 4 and 6 s, all four show frames that move, and after 8 s every player is
// stopped and released.
TEST_F(EndingChickVideosTest, SlotsAppearStaggeredAndThePlayersGoAtTheEnd) {
    videos->PlayAndWait(8, [this] { ++done; });
    EXPECT_EQ(FakeVideoPlayer::live, 4);
    const auto* first = static_cast<const FakeVideoPlayer*>(videos->Player(0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Looping());
    EXPECT_NE(first->Path().find("videos/ending2_chick1_a16.mp4"), std::string::npos);
    Frames(2);
    EXPECT_EQ(VisibleImages(), 1);
    const int expected[] = {1, 2, 3, 4};  // just after 0.5, 2.5, 4.5 and 6.5 s
    for (int k = 0; k < 4; ++k) {
        Frames(k == 0 ? 8 : 40);
        EXPECT_EQ(VisibleImages(), expected[k]) << k;
    }
    const auto serial = videos->Player(3)->CurrentFrame().serial;
    Frames(4);
    EXPECT_NE(videos->Player(3)->CurrentFrame().serial, serial);
    EXPECT_EQ(done, 0);
    Frames(40);  // past 8 s
    EXPECT_EQ(done, 1);
    EXPECT_EQ(FakeVideoPlayer::live, 0);
    EXPECT_EQ(VisibleImages(), 0);
    EXPECT_EQ(Img(0)->GetComponent<RawImage>()->Source(), nullptr);
    EXPECT_FALSE(videos->Running());
}

// Videos that cannot be opened leave the slots empty; the wall still runs its full time and ends. A
// player that never gets ready holds the start back 5 s at most.
TEST_F(EndingChickVideosTest, BrokenOrSlowVideosNeverHoldTheWall) {
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "never prepared" : "missing files");
        FakeVideoPlayer::fail = !slow;
        FakeVideoPlayer::never_prepared = slow;
        done = 0;
        videos->PlayAndWait(8, [this] { ++done; });
        const int wait_frames = slow ? 100 + 20 : 0;  // 5 s of preparing, 1 s waiting for a frame
        Frames(wait_frames + 8 * 20 - 6);
        EXPECT_EQ(done, 0);
        EXPECT_TRUE(videos->Player(0)->CurrentFrame().Empty());
        Frames(12);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(FakeVideoPlayer::live, 0);
    }
}

// A wall destroyed while it runs releases its players with it.
TEST_F(EndingChickVideosTest, DestroyingTheWallReleasesItsPlayers) {
    videos->PlayAndWait(8, [this] { ++done; });
    Frames(30);
    EXPECT_EQ(FakeVideoPlayer::live, 4);
    videos->node()->Destroy();
    Frames(1);
    EXPECT_EQ(FakeVideoPlayer::live, 0);
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace wobble
