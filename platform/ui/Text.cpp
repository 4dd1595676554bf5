/*
 * Draws the label in the style fit_ picks, then passes fit_ the same inputs so it can report text
 * that overflows.
 */
#include "platform/ui/Text.h"

namespace wobble {

void Text::Draw(RenderContext& ctx, const Affine& world, float alpha) {
    if (text.empty() || alpha * style.color.a <= 0.001f) return;
    Node& n = *node();
    const Vec2 scale = world.Scale();
    ctx.DrawText(text, fit_.StyleToDraw(text, style, n.size, scale, ctx), world, n.RectMin(), n.size, alpha);
    fit_.Drawn(n, text, style, scale, ctx);
}

}  // namespace wobble
