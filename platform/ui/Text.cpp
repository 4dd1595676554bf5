#include "platform/ui/Text.h"

namespace wobble {

void Text::Draw(RenderContext& ctx, const Affine& world, float alpha) {
    if (text.empty() || alpha * style.color.a <= 0.001f) return;
    Node& n = *node();
    ctx.DrawText(text, style, world, n.RectMin(), n.size, alpha);
}

}  // namespace wobble
