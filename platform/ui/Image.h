#pragma once
// A picture (an SVG asset) or a drawn rounded rectangle filling the node's rectangle.
#include <string>

#include "platform/render/RenderContext.h"
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"

namespace wobble {

class Image : public Component, public Drawable, public RaycastTarget {
public:
    std::string sprite;  // asset path, e.g. "art/ui/coin.svg"; empty draws `shape`
    ShapeStyle shape;
    bool use_shape = false;
    Color color;
    bool raycast_target = true;
    FillMethod fill_method = FillMethod::None;
    float fill_amount = 1;  // 0..1 of the fill method

    void Draw(RenderContext& ctx, const Affine& world, float alpha) override;
    bool OpaqueArea(RenderContext& ctx, const Affine& world, float alpha, Vec2* min, Vec2* size) override;
    bool BlocksPointer() const override { return raycast_target; }
};

}  // namespace wobble
