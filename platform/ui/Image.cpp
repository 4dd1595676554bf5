/*
 * Draws a sprite or, without one, a shape, and reports which part of the node it surely covers.
 */
#include "platform/ui/Image.h"

#include <cmath>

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

bool Image::OpaqueArea(RenderContext& ctx, const Affine& world, float alpha, Vec2* min, Vec2* size) {
    // A see-through tint lets the background show. A fill method rules the image out even at
    // fill_amount 1.
    if (color.a * alpha < 0.999f || fill_method != FillMethod::None) return false;
    if (std::fabs(world.b) > 1e-4f || std::fabs(world.c) > 1e-4f) return false;
    Node& n = *node();
    if (!sprite.empty()) {
        if (!ctx.IsOpaque(sprite)) return false;
        *min = n.RectMin();
        *size = n.size;
        return true;
    }
    if (!use_shape || shape.fill.a < 0.999f || (shape.outline_width > 0 && shape.outline.a < 0.999f))
        return false;
    // Inside a rounded rectangle: the rectangle inset by a little under a third of the corner radius.
    const float inset = shape.radius * 0.3f + 1;
    // With radius 10 the inset is 4, so a 100 by 40 node reports 92 by 32, and one 8 or less on a
    // side reports nothing.
    if (n.size.x <= 2 * inset || n.size.y <= 2 * inset) return false;
    *min = {n.RectMin().x + inset, n.RectMin().y + inset};
    *size = {n.size.x - 2 * inset, n.size.y - 2 * inset};
    return true;
}

}  // namespace wobble
