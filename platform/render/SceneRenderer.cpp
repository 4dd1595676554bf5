#include "platform/render/SceneRenderer.h"

#include "platform/scene/World.h"
#include "platform/ui/CanvasGroup.h"

namespace wobble {

namespace {
bool g_reference = false;
}

// One walk over the tree: either finding the last drawing that covers the canvas, or drawing.
struct SceneRenderer::Pass {
    bool drawing = false;
    int index = 0;        // drawings met so far
    int last_cover = -1;  // the last drawing that hides the whole canvas
};

void SceneRenderer::SetReferenceDrawing(bool on) {
    g_reference = on;
}

void SceneRenderer::DrawWorld(World& world, RenderContext& ctx) {
    Pass pass;
    if (!g_reference) world.ForEachRoot([&](Node& root) { Visit(root, Affine{}, 1.0f, ctx, pass, false); });
    const int first = pass.last_cover;
    pass = Pass{true, 0, first};
    world.ForEachRoot([&](Node& root) { Visit(root, Affine{}, 1.0f, ctx, pass, false); });
}

void SceneRenderer::DrawNode(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx) {
    Pass pass{true, 0, -1};
    Visit(node, parent, parent_alpha, ctx, pass, false);
}

void SceneRenderer::Visit(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx, Pass& pass,
                          bool clipped) {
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
        auto* d = dynamic_cast<Drawable*>(c.get());
        if (!d) continue;
        if (!pass.drawing) {
            if (!clipped && d->CoversCanvas(ctx, world, alpha)) pass.last_cover = pass.index;
        } else if (pass.index >= pass.last_cover) {
            d->Draw(ctx, world, alpha);
        }
        ++pass.index;
    }
    if (clips && pass.drawing) ctx.PushClip(world, node.RectMin(), node.size);
    for (std::size_t i = 0; i < node.ChildCount(); ++i)
        Visit(*node.Child(i), world, alpha, ctx, pass, clipped || clips);
    if (clips && pass.drawing) ctx.PopClip();
}

}  // namespace wobble
