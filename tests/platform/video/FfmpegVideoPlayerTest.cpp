#include "platform/video/FfmpegVideoPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "progression/EndingChickVideos.h"

namespace wobble {
namespace {

namespace fs = std::filesystem;

std::string ShippedVideo(int i) {
    return (fs::path(WOBBLE_BINARY_DIR) / "assets" / EndingChickVideos::RelativePaths[i]).string();
}

// Waits (in real time: the decoder runs on its own thread) until the player is prepared or failed.
bool Settle(const VideoPlayer& p) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!p.IsPrepared() && !p.HasFailed()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<std::uint8_t> Pixels(const VideoPlayer& p) {
    const VideoFrame f = p.CurrentFrame();
    if (f.Empty()) return {};
    return {f.rgba, f.rgba + static_cast<std::size_t>(f.width) * f.height * 4};
}

bool AllDark(const std::vector<std::uint8_t>& px) {
    for (std::size_t i = 0; i < px.size(); i += 4)
        if (px[i] > 40 || px[i + 1] > 40 || px[i + 2] > 40) return false;
    return true;
}

// Each loop the build made plays: real frames of the asked size, moving with play time, and on past its
// end because it loops.
TEST(FfmpegVideoPlayerTest, DecodesEachShippedLoopAndLoops) {
    for (int i = 0; i < EndingChickVideos::kSlots; ++i) {
        SCOPED_TRACE(ShippedVideo(i));
        FfmpegVideoPlayer p;
        p.SetLooping(true);
        p.Prepare(ShippedVideo(i), 256, 112);
        ASSERT_TRUE(Settle(p));
        ASSERT_FALSE(p.HasFailed());
        EXPECT_TRUE(p.CurrentFrame().Empty());  // nothing until played
        p.Play();
        const VideoFrame first = p.CurrentFrame();
        ASSERT_FALSE(first.Empty());
        EXPECT_EQ(first.width, 256);
        EXPECT_EQ(first.height, 112);
        const auto start = Pixels(p);
        EXPECT_FALSE(AllDark(start));
        p.Advance(0.4);
        EXPECT_NE(p.CurrentFrame().serial, first.serial);
        EXPECT_NE(Pixels(p), start);
        for (int k = 0; k < 40; ++k) p.Advance(0.25);  // 10 s: past every loop's end several times
        EXPECT_FALSE(p.CurrentFrame().Empty());
        EXPECT_GT(p.FramesShown(), 40);
        p.Stop();
        EXPECT_TRUE(p.CurrentFrame().Empty());
        EXPECT_FALSE(p.IsPlaying());
    }
}

// What shows depends on the play time only, not on how it was stepped: headless pictures repeat.
TEST(FfmpegVideoPlayerTest, TheSameTimeShowsTheSameFrame) {
    FfmpegVideoPlayer a, b;
    for (FfmpegVideoPlayer* p : {&a, &b}) {
        p->SetLooping(true);
        p->Prepare(ShippedVideo(1), 256, 112);
        ASSERT_TRUE(Settle(*p));
        p->Play();
    }
    for (int k = 0; k < 70; ++k) a.Advance(1.0 / 60);
    b.Advance(0.5);
    b.Advance(70.0 / 60 - 0.5);
    EXPECT_DOUBLE_EQ(a.Time(), b.Time());
    EXPECT_EQ(Pixels(a), Pixels(b));
}

// A file that is missing, not a video, or cut short fails cleanly: nothing shows, nothing crashes, and
// the player can be asked again.
TEST(FfmpegVideoPlayerTest, MissingOrBrokenFilesFailCleanly) {
    const fs::path dir = fs::temp_directory_path() / "wobble_video_test";
    fs::create_directories(dir);
    {
        std::ofstream(dir / "text.mp4") << "this is not a video";
        std::ifstream in(ShippedVideo(0), std::ios::binary);
        std::vector<char> head(4000);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(dir / "cut.mp4", std::ios::binary).write(head.data(), in.gcount());
    }
    const struct {
        const char* name;
        std::string path;
    } cases[] = {{"missing", (dir / "none.mp4").string()},
                 {"not a video", (dir / "text.mp4").string()},
                 {"cut short", (dir / "cut.mp4").string()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FfmpegVideoPlayer p;
        p.SetLooping(true);
        p.Prepare(c.path, 256, 112);
        ASSERT_TRUE(Settle(p));
        EXPECT_TRUE(p.HasFailed());
        EXPECT_FALSE(p.IsPrepared());
        p.Play();
        p.Advance(1);
        EXPECT_TRUE(p.CurrentFrame().Empty());
        p.Prepare(ShippedVideo(2), 256, 112);  // the same player still works
        ASSERT_TRUE(Settle(p));
        EXPECT_FALSE(p.HasFailed());
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace wobble
