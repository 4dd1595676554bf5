#pragma once
// A shipped video played into pixels, without sound. The play time follows the game time it is given,
// so the same frames show on every run of a headless script.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace wobble {

// The frame on show: width x height RGBA rows (4 bytes a pixel, no padding). `serial` moves on whenever
// the pixels change; empty (no pixels) before the first frame and after Stop.
struct VideoFrame {
    const std::uint8_t* rgba = nullptr;
    int width = 0, height = 0;
    std::uint64_t serial = 0;
    bool Empty() const { return rgba == nullptr; }
};

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;

    // Starts opening `path` and decoding its first frames, scaled to width x height, in the background.
    // A missing or unreadable file makes the player failed (logged); it then shows nothing.
    virtual void Prepare(const std::string& path, int width, int height) = 0;
    // The first frame is decoded: Play shows it at once.
    virtual bool IsPrepared() const = 0;
    virtual bool HasFailed() const = 0;
    // Whether the video starts again from its first frame after its last (set before or while playing).
    virtual void SetLooping(bool loop) = 0;
    // Starts (or resumes) the play time; shows the frame for the current time.
    virtual void Play() = 0;
    virtual bool IsPlaying() const = 0;
    // Stops, shows nothing and releases the decoder and its frames; Prepare may start again.
    virtual void Stop() = 0;
    // Moves the play time on by dt_sec while playing and picks the frame for it, skipping frames that
    // are already late.
    virtual void Advance(double dt_sec) = 0;
    // Seconds played (across loops).
    virtual double Time() const = 0;
    // Frames shown since Play; 0 before the first.
    virtual long FramesShown() const = 0;
    virtual VideoFrame CurrentFrame() const = 0;

    // The platform's player (FFmpeg), or what SetFactory installed.
    static std::unique_ptr<VideoPlayer> Create();
    // Replaces the player Create makes (tests); an empty function restores the platform's.
    static void SetFactory(std::function<std::unique_ptr<VideoPlayer>()> factory);
};

}  // namespace wobble
