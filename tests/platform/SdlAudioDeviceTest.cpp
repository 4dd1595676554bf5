// Long clips stream from their file: what the mixer plays must be the file's samples, once or looping,
// and a streamed clip must end, stop and free its channel like a decoded one.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/SdlAudioDevice.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

constexpr int kRate = 44100;
constexpr int kFrames = kRate / 5;  // 0.2 s

// A mono ramp that is never silent, so the first sample mixed shows where the clip started.
std::int16_t RampAt(int i) {
    return static_cast<std::int16_t>(1 + i % 997);
}

void Put32(std::ofstream& f, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) f.put(static_cast<char>(v >> (8 * k)));
}
void Put16(std::ofstream& f, std::uint16_t v) {
    f.put(static_cast<char>(v & 0xFF));
    f.put(static_cast<char>(v >> 8));
}

// 16-bit mono PCM, with a chunk the reader must skip before the samples.
std::string WriteRampWav(const std::string& dir) {
    const std::string path = dir + "/ramp.wav";
    std::ofstream f(path, std::ios::binary);
    const std::uint32_t data = kFrames * 2;
    f.write("RIFF", 4);
    Put32(f, 4 + (8 + 16) + (8 + 6) + (8 + data));
    f.write("WAVEfmt ", 8);
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, 1);
    Put32(f, kRate);
    Put32(f, kRate * 2);
    Put16(f, 2);
    Put16(f, 16);
    f.write("LIST", 4);
    Put32(f, 6);
    f.write("INFOab", 6);
    f.write("data", 4);
    Put32(f, data);
    for (int i = 0; i < kFrames; ++i) Put16(f, static_cast<std::uint16_t>(RampAt(i)));
    return path;
}

// Everything the mixer sends to the output, first channel of each frame.
struct Capture {
    std::mutex mutex;
    std::vector<std::int16_t> left, right;
    int channels = 2;
    static void PostMix(void* self, Uint8* stream, int len) {
        auto* c = static_cast<Capture*>(self);
        const auto* s = reinterpret_cast<const std::int16_t*>(stream);
        std::lock_guard lock(c->mutex);
        for (int i = 0; i + c->channels <= len / 2; i += c->channels) {
            c->left.push_back(s[i]);
            c->right.push_back(s[i + c->channels - 1]);
        }
    }
    // Frames from the first sound on, checked against the ramp repeated; the count that matched.
    int MatchingFrames(int wanted) {
        std::lock_guard lock(mutex);
        std::size_t start = 0;
        while (start < left.size() && left[start] == 0) ++start;
        int n = 0;
        for (std::size_t i = start; i < left.size() && n < wanted; ++i, ++n)
            if (left[i] != RampAt(n % kFrames) || right[i] != RampAt(n % kFrames)) break;
        return n;
    }
};

template <typename Done>
bool WaitFor(Done done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class SdlAudioDeviceStreaming : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        device = std::make_unique<SdlAudioDevice>("dummy", 1000);  // the 17 KB clip streams
        ASSERT_TRUE(device->IsOpen());
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        capture.channels = channels;
        Mix_SetPostMix(Capture::PostMix, &capture);
        const auto clip = device->LoadClip(WriteRampWav(test::MakeTempDir("audio-stream")));
        ASSERT_TRUE(clip);
        player = device->CreatePlayer(*clip);
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override {
        Mix_SetPostMix(nullptr, nullptr);
        player.reset();
        device.reset();
    }
    std::unique_ptr<SdlAudioDevice> device;
    std::unique_ptr<AudioPlayer> player;
    Capture capture;
};

TEST_P(SdlAudioDeviceStreaming, PlaysTheFileSamplesOnceOrLoopingAndStops) {
    const bool loop = GetParam();
    player->SetLoop(loop);
    player->Play();
    EXPECT_TRUE(player->IsPlaying());
    if (!loop) {
        ASSERT_TRUE(WaitFor([&] { return !player->IsPlaying(); }, 3));
        EXPECT_EQ(capture.MatchingFrames(kFrames), kFrames);
        return;
    }
    // Two and a half times round: the samples run on through the wrap.
    ASSERT_TRUE(WaitFor([&] { return capture.MatchingFrames(kFrames * 5 / 2) == kFrames * 5 / 2; }, 3));
    EXPECT_TRUE(player->IsPlaying());
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
    // The channel is free again: the clip starts over from its first sample.
    {
        std::lock_guard lock(capture.mutex);
        capture.left.clear();
        capture.right.clear();
    }
    player->SetLoop(false);
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return !player->IsPlaying(); }, 3));
    EXPECT_EQ(capture.MatchingFrames(kFrames), kFrames);
}

INSTANTIATE_TEST_SUITE_P(OnceAndLooping, SdlAudioDeviceStreaming, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Looping" : "Once");
                         });

}  // namespace
}  // namespace wobble
