#pragma once
// A VideoPlayer for tests: no file, no thread. Frames are plain colours that change with the play time
// (30 a second); `fail` makes Prepare fail as a missing file would. Every instance is counted, so a test
// can see that a screen released its players.
#include <vector>

#include "platform/video/VideoPlayer.h"

namespace wobble {

class FakeVideoPlayer : public VideoPlayer {
public:
    static inline int live = 0;
    static inline bool fail = false;
    static inline bool never_prepared = false;  // stays unprepared, like a file that takes forever to open

    FakeVideoPlayer() { ++live; }
    ~FakeVideoPlayer() override { --live; }

    void Prepare(const std::string& path, int width, int height) override {
        path_ = path;
        w_ = width;
        h_ = height;
        failed_ = fail;
        prepared_ = !fail && !never_prepared;
    }
    bool IsPrepared() const override { return prepared_; }
    bool HasFailed() const override { return failed_; }
    void SetLooping(bool loop) override { loop_ = loop; }
    void Play() override {
        if (!prepared_) return;
        playing_ = true;
        Pick();
    }
    bool IsPlaying() const override { return playing_; }
    void Stop() override {
        playing_ = false;
        time_ = 0;
        shown_ = 0;
        pixels_.clear();
    }
    void Advance(double dt_sec) override {
        if (!playing_) return;
        time_ += dt_sec;
        Pick();
    }
    double Time() const override { return time_; }
    long FramesShown() const override { return shown_; }
    VideoFrame CurrentFrame() const override {
        if (pixels_.empty()) return {};
        return {pixels_.data(), w_, h_, static_cast<std::uint64_t>(index_ + 1)};
    }
    const std::string& Path() const { return path_; }
    bool Looping() const { return loop_; }

private:
    void Pick() {
        const long index = static_cast<long>(time_ * 30);
        if (!pixels_.empty() && index == index_) return;
        index_ = index;
        ++shown_;
        pixels_.assign(static_cast<std::size_t>(w_) * h_ * 4, 255);
        for (std::size_t i = 0; i < pixels_.size(); i += 4)
            pixels_[i] = static_cast<std::uint8_t>(index * 40);
    }

    std::string path_;
    int w_ = 0, h_ = 0;
    bool prepared_ = false, failed_ = false, loop_ = false, playing_ = false;
    double time_ = 0;
    long index_ = -1, shown_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace wobble
