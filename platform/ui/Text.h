#pragma once
// A text label laid out in the node's rectangle.
#include <string>

#include "platform/render/RenderContext.h"
#include "platform/scene/Node.h"
#include "platform/ui/TextFit.h"

namespace wobble {

class Text : public Component, public Drawable {
public:
    std::string text;
    TextStyle style;

    void SetText(const std::string& t) { text = t; }
    void Draw(RenderContext& ctx, const Affine& world, float alpha) override;

private:
    TextFitCheck fit_;
};

}  // namespace wobble
