#include "platform/ui/Image.h"

namespace wobble {

void Image::Draw(RenderContext& ctx, const Affine& world, float alpha) {
    Color tint = color;
    tint.a *= alpha;
    if (tint.a <= 0.001f || (fill_method != FillMethod::None && fill_amount <= 0)) return;
    Node& n = *node();
    if (!sprite.empty()) {
        ctx.DrawSvg(sprite, world, n.RectMin(), n.size, tint, fill_method, fill_amount);
    } else if (use_shape) {
        ctx.DrawShape(shape, world, n.RectMin(), n.size, tint, fill_method, fill_amount);
    }
}

}  // namespace wobble
