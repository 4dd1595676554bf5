/*
 * Passes the source's current frame on by pointer, with alpha multiplied into a copy of color; the
 * player set as source must still be alive at each draw.
 */
#include "platform/video/RawImage.h"

#include "platform/video/VideoPlayer.h"

namespace wobble {

void RawImage::Draw(RenderContext& ctx, const Affine& world, float alpha) {
    if (!source_) return;
    const VideoFrame frame = source_->CurrentFrame();
    if (frame.Empty()) return;
    Color tint = color;
    tint.a *= alpha;
    if (tint.a <= 0) return;
    const Node* n = node();
    ctx.DrawPixels({frame.rgba, frame.width, frame.height, &stream_, frame.serial}, world, n->RectMin(),
                   n->size, uv_min, uv_size, tint);
}

}  // namespace wobble
