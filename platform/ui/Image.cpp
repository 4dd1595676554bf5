#include "platform/ui/Image.h"

#include <cmath>

#include "platform/scene/World.h"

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

bool Image::CoversCanvas(RenderContext& ctx, const Affine& world, float alpha) {
    if (color.a * alpha < 0.999f || fill_method != FillMethod::None) return false;
    if (std::fabs(world.b) > 1e-4f || std::fabs(world.c) > 1e-4f) return false;
    Node& n = *node();
    const Vec2 a = world.Apply(n.RectMin()), b = world.Apply({n.RectMin().x + n.size.x, n.RectMin().y + n.size.y});
    const float half_w = World::kCanvasWidth / 2, half_h = World::kCanvasHeight / 2;
    if (std::fmin(a.x, b.x) > -half_w || std::fmax(a.x, b.x) < half_w || std::fmin(a.y, b.y) > -half_h ||
        std::fmax(a.y, b.y) < half_h)
        return false;
    if (!sprite.empty()) return ctx.IsOpaque(sprite);
    return use_shape && shape.radius < 0.5f && shape.fill.a >= 0.999f;
}

}  // namespace wobble
