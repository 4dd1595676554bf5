#pragma once
// Draws the world: roots in order, children after parents, alpha composed down the tree through
// canvas groups, clipping where a component asks for it.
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
};

}  // namespace wobble
