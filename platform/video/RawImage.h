#pragma once
// Draws a video player's current frame over the node's rectangle, through a crop of its texture
// coordinates (0..1, origin top-left). Draws nothing while the player has no frame.
#include <cstdint>

#include "platform/render/RenderContext.h"
#include "platform/scene/Node.h"

namespace wobble {

class VideoPlayer;

class RawImage : public Component, public Drawable {
public:
    // The player whose frames it shows; not owned (nullptr shows nothing).
    void SetSource(const VideoPlayer* player) { source_ = player; }
    const VideoPlayer* Source() const { return source_; }

    Vec2 uv_min{0, 0}, uv_size{1, 1};
    Color color;

    void Draw(RenderContext& ctx, const Affine& world, float alpha) override;

private:
    const VideoPlayer* source_ = nullptr;
    PixelStream stream_;
};

}  // namespace wobble
