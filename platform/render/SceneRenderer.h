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
    // Draws a hidden node as if it were shown, its children by their own active flags: what is left on
    // screen while something that has already gone animates out.
    static void DrawAsShown(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx);
    // Off: everything is drawn, even what a screen-filling opaque picture hides.
    static void SetReferenceDrawing(bool on);

private:
    struct Pass;
    // One node and its subtree; by_own_flags walks children by their own active flags (a hidden subtree
    // drawn as if shown), otherwise by their activity in the hierarchy.
    static void Visit(Node& node, const Affine& parent, float parent_alpha, RenderContext& ctx, Pass& pass,
                      bool clipped, bool by_own_flags);
};

}  // namespace wobble
