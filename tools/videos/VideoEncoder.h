#pragma once
// Writes RGBA frames as an MP4 file (MPEG-4 video, no sound) with FFmpeg's libraries.
#include <cstdint>
#include <memory>
#include <string>

namespace wobble::videos {

class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    // Opens `path` for width x height frames (both even) at fps; false with a reason.
    bool Open(const std::string& path, int width, int height, int fps, std::string* error);
    // One frame of width x height RGBA rows.
    bool Add(const std::uint8_t* rgba, std::string* error);
    // Flushes the encoder and writes the file's index.
    bool Finish(std::string* error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wobble::videos
