#pragma once
// Draws the world: roots in order, children after parents, alpha composed down the tree through
// canvas groups, clipping where a component asks for it. Whatever a screen-filling opaque picture (a
// full-screen popup's backdrop) hides is skipped.
#include "platform/render/RenderContext.h"

namespace wobble {

class Node;
class World;

class SceneRenderer {
public:
    static void DrawWorld(World& world, RenderContext& ctx);
    static void DrawNode(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx);
    // Off: everything is drawn, even what a screen-filling opaque picture hides.
    static void SetReferenceDrawing(bool on);

private:
    struct Pass;
    static void Visit(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx, Pass& pass,
                      bool clipped);
};

}  // namespace wobble
