/*
 * Draws the tree in two walks that share one Pass. The first draws nothing: it numbers the
 * drawings and remembers the one with the largest opaque area. The second numbers them again and
 * uses that result to leave out what will be hidden. Both walks must therefore meet the same
 * drawings in the same order, or the remembered index points at the wrong one.
 */
#include "platform/render/SceneRenderer.h"

#include <cmath>

#include "platform/scene/World.h"
#include "platform/ui/CanvasGroup.h"

namespace wobble {

namespace {
bool g_reference = false;
constexpr float kHalfW = World::kCanvasWidth / 2, kHalfH = World::kCanvasHeight / 2;
}  // namespace

// One walk over the tree: either finding the largest opaque area that a drawing paints, or drawing.
struct SceneRenderer::Pass {
    bool drawing = false;
    int index = 0;  // drawings met so far
    // The drawing with the largest opaque area: what is drawn before it may skip that area, or be
    // skipped altogether when the area fills the canvas.
    int occluder = -1;
    bool covers_canvas = false;
    float best_area = 0;
    Affine world;
    Vec2 min, size;
};

void SceneRenderer::SetReferenceDrawing(bool on) {
    g_reference = on;
}

void SceneRenderer::DrawWorld(World& world, RenderContext& ctx) {
    Pass pass;
    // Without the measuring walk occluder stays -1 and covers_canvas false, so nothing is skipped.
    if (!g_reference)
        world.ForEachRoot([&](Node& root) {
            if (root.ActiveInHierarchy()) Visit(root, Affine{}, 1.0f, ctx, pass, false, false);
        });
    pass.drawing = true;
    pass.index = 0;
    // An occluder at index 0 has nothing before it to hide, and one covering the canvas is handled
    // in Visit by skipping whole drawings.
    if (pass.occluder > 0 && !pass.covers_canvas) ctx.SetOccluder(&pass.world, pass.min, pass.size);
    world.ForEachRoot([&](Node& root) {
        if (root.ActiveInHierarchy()) Visit(root, Affine{}, 1.0f, ctx, pass, false, false);
    });
    ctx.SetOccluder(nullptr, {}, {});
}

void SceneRenderer::DrawNode(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx) {
    Pass pass;
    pass.drawing = true;
    if (node.ActiveInHierarchy()) Visit(node, parent, parent_alpha, ctx, pass, false, false);
}

void SceneRenderer::DrawAsShown(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx) {
    Pass pass;
    pass.drawing = true;
    Visit(node, parent, parent_alpha, ctx, pass, false, true);
}

void SceneRenderer::Visit(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx,
                          Pass& pass, bool clipped, bool by_own_flags) {
    float alpha = parent_alpha;
    bool clips = false;
    // Gathered before anything is drawn, so a group's alpha also applies to drawings listed ahead
    // of it on the same node. Nested groups multiply: 0.5 inside 0.5 gives 0.25.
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
            Vec2 min, size;
            // Under a clipper only part of the area may show, so it cannot be relied on to hide
            // anything.
            if (!clipped && d->OpaqueArea(ctx, world, alpha, &min, &size)) {
                const Vec2 a = world.Apply(min), b = world.Apply({min.x + size.x, min.y + size.y});
                const float x0 = std::fmax(std::fmin(a.x, b.x), -kHalfW),
                            x1 = std::fmin(std::fmax(a.x, b.x), kHalfW);
                const float y0 = std::fmax(std::fmin(a.y, b.y), -kHalfH),
                            y1 = std::fmin(std::fmax(a.y, b.y), kHalfH);
                // Off the canvas both differences can be negative, and -10 * -20 would pass as an
                // area of 200; hence the x1 > x0 and y1 > y0 test below.
                const float area = (x1 - x0) * (y1 - y0);
                const bool covers = x1 - x0 >= 2 * kHalfW && y1 - y0 >= 2 * kHalfH;
                // Among equals the later one wins: it hides more of what comes before.
                if (x1 > x0 && y1 > y0 && area >= pass.best_area) {
                    pass.best_area = area;
                    pass.occluder = pass.index;
                    pass.covers_canvas = covers;
                    pass.world = world;
                    pass.min = min;
                    pass.size = size;
                }
            }
        } else if (pass.index >= pass.occluder || !pass.covers_canvas) {
            // Lifted just before the occluder itself is drawn, which would otherwise skip its own
            // pixels.
            if (pass.index == pass.occluder) ctx.SetOccluder(nullptr, {}, {});
            d->Draw(ctx, world, alpha);
        }
        // Counted even when the drawing was skipped, to keep both walks' numbers in step.
        ++pass.index;
    }
    // Pushed after the node's own drawings, so only its children are clipped.
    if (clips && pass.drawing) ctx.PushClip(world, node.RectMin(), node.size);
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        Node& child = *node.Child(i);
        // Below a hidden node ActiveInHierarchy would reject every child, so DrawAsShown relies on
        // each child's own flag.
        if (by_own_flags ? child.ActiveSelf() && !child.IsDestroyed() : child.ActiveInHierarchy())
            Visit(child, world, alpha, ctx, pass, clipped || clips, by_own_flags);
    }
    if (clips && pass.drawing) ctx.PopClip();
}

}  // namespace wobble
