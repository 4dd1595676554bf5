#include "platform/render/SceneRenderer.h"

#include "platform/scene/World.h"
#include "platform/ui/CanvasGroup.h"

namespace wobble {

void SceneRenderer::DrawWorld(World& world, RenderContext& ctx) {
    world.ForEachRoot([&](Node& root) { DrawNode(root, Affine{}, 1.0f, ctx); });
}

void SceneRenderer::DrawNode(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx) {
    if (!node.ActiveInHierarchy()) return;
    float alpha = parent_alpha;
    bool clips = false;
    for (const auto& c : node.Components()) {
        if (!c->Enabled()) continue;
        if (auto* g = dynamic_cast<const CanvasGroup*>(c.get())) alpha *= g->alpha;
        if (auto* cl = dynamic_cast<const Clipper*>(c.get()); cl && cl->ClipsChildren()) clips = true;
    }
    if (alpha <= 0.001f) return;
    const Affine world = parent * node.LocalMatrix();
    for (const auto& c : node.Components()) {
        if (!c->Enabled()) continue;
        if (auto* d = dynamic_cast<Drawable*>(c.get())) d->Draw(ctx, world, alpha);
    }
    if (clips) ctx.PushClip(world, node.RectMin(), node.size);
    for (std::size_t i = 0; i < node.ChildCount(); ++i) DrawNode(*node.Child(i), world, alpha, ctx);
    if (clips) ctx.PopClip();
}

}  // namespace wobble
