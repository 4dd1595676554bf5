#include "platform/render/SceneRenderer.h"

#include "platform/scene/World.h"
#include "platform/ui/CanvasGroup.h"

namespace wobble {

namespace {

// One node and its subtree; by_own_flags walks children by their own active flags (a hidden subtree
// drawn as if shown), otherwise by their activity in the hierarchy.
void DrawTree(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx, bool by_own_flags) {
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
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        Node& child = *node.Child(i);
        if (by_own_flags ? child.ActiveSelf() && !child.IsDestroyed() : child.ActiveInHierarchy())
            DrawTree(child, world, alpha, ctx, by_own_flags);
    }
    if (clips) ctx.PopClip();
}

}  // namespace

void SceneRenderer::DrawWorld(World& world, RenderContext& ctx) {
    world.ForEachRoot([&](Node& root) { DrawNode(root, Affine{}, 1.0f, ctx); });
}

void SceneRenderer::DrawNode(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx) {
    if (node.ActiveInHierarchy()) DrawTree(node, parent, parent_alpha, ctx, false);
}

void SceneRenderer::DrawAsShown(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx) {
    DrawTree(node, parent, parent_alpha, ctx, true);
}

}  // namespace wobble
