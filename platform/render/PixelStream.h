#pragma once
// The name under which a renderer keeps the texture of a picture that arrives as pixels (a video's
// frames, a downloaded picture), and the owner's hold on that texture: it goes with the owner.
#include <cstdint>
#include <functional>

namespace wobble {

class PixelStream {
public:
    PixelStream();
    // Frees the renderer's texture of it at once.
    ~PixelStream();
    PixelStream(const PixelStream&) = delete;
    PixelStream& operator=(const PixelStream&) = delete;

    // Unique in the process.
    std::uint64_t Id() const { return id_; }

    // For the renderer: `release` frees its texture of this stream (a texture it dropped on its own
    // calls Released instead). Set again, the previous release runs first.
    void Attach(std::function<void()> release);
    void Released();
    bool HasTexture() const { return static_cast<bool>(release_); }

    // Textures renderers hold for pixel streams, across the process (for leak checks).
    static long LiveTextures();

private:
    // The release, now forgotten; nullptr when there was none.
    std::function<void()> Take();

    std::uint64_t id_;
    std::function<void()> release_;
};

}  // namespace wobble
