#pragma once
// VideoPlayer on FFmpeg (libavformat, libavcodec, libswscale). A worker thread opens the file and decodes
// a few frames ahead into RGBA buffers; the frame loop only picks the decoded frame for its play time, so
// decoding stays off the frame's path. When the frame loop runs ahead of the decoder it waits for the
// frame it needs (bounded), so what shows depends on game time only.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/video/VideoPlayer.h"

namespace wobble {

class FfmpegVideoPlayer : public VideoPlayer {
public:
    // Frames decoded ahead of the one on show.
    static constexpr std::size_t kFramesAhead = 4;
    // The longest a frame waits for the decoder before it shows what it has (logged).
    static constexpr double kMaxWait_sec = 0.5;

    FfmpegVideoPlayer() = default;
    ~FfmpegVideoPlayer() override;

    void Prepare(const std::string& path, int width, int height) override;
    bool IsPrepared() const override;
    bool HasFailed() const override;
    void SetLooping(bool loop) override;
    void Play() override;
    bool IsPlaying() const override { return playing_; }
    void Stop() override;
    void Advance(double dt_sec) override;
    double Time() const override { return time_sec_; }
    long FramesShown() const override { return frames_shown_; }
    VideoFrame CurrentFrame() const override;

private:
    struct Decoded {
        std::vector<std::uint8_t> rgba;
        double pts_sec = 0;  // on the play time's scale: later loops count on from the first
    };
    void Decode(std::string path, int width, int height);
    // Takes every queued frame that is due; waits for the decoder when none is queued yet.
    void PickFrame();

    std::thread worker_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Shared with the worker, under mutex_.
    std::deque<Decoded> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool quit_ = false, opened_ = false, failed_ = false, ended_ = false, loop_ = false;
    // The frame loop's own.
    std::string path_;
    std::vector<std::uint8_t> shown_;
    int width_ = 0, height_ = 0;
    std::uint64_t serial_ = 0;
    double time_sec_ = 0;
    long frames_shown_ = 0;
    bool playing_ = false;
    bool warned_slow_ = false;
};

}  // namespace wobble
