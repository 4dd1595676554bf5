#pragma once
// What components draw through. The SDL renderer implements it; tests may record calls instead.
#include <cstdint>
#include <string>

#include "platform/render/PixelStream.h"
#include "platform/scene/Math2D.h"

namespace wobble {

enum class TextAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };
enum class FillMethod { None, Horizontal, Vertical, Radial };

struct TextStyle {
    float size = 32;  // canvas units
    bool bold = true;
    Color color;
    Color outline_color{0.35f, 0.24f, 0.17f, 1};
    float outline = 0;  // canvas units; 0 = none
    TextAlign align = TextAlign::Center;
    VerticalAlign valign = VerticalAlign::Middle;
    bool wrap = false;     // wrap at the rectangle's width
    bool fit = false;      // shrink (never grow) so a single line fits the rectangle's width
    std::string language;  // picks CJK regional forms ("ja", "ko", "zh-cn"); empty = current
    bool operator==(const TextStyle&) const = default;
};

// A rounded rectangle drawn without any picture file: panels, buttons, bars.
struct ShapeStyle {
    Color fill{1, 1, 1, 1};
    Color outline{0.35f, 0.24f, 0.17f, 1};
    float outline_width = 0;  // canvas units
    float radius = 0;         // canvas units
    bool operator==(const ShapeStyle&) const = default;
};

// A picture that arrives as pixels (a video frame, a downloaded picture): width x height rows of RGBA
// bytes, straight alpha, no padding. `stream` names it from draw to draw and holds the renderer's texture
// of it; `serial` moves on whenever its pixels change.
struct PixelImage {
    const std::uint8_t* rgba = nullptr;
    int width = 0, height = 0;
    PixelStream* stream = nullptr;
    std::uint64_t serial = 0;
};

class RenderContext {
public:
    virtual ~RenderContext() = default;
    // An SVG picture stretched over the rectangle (rect_min, size) of a node with transform `world`.
    virtual void DrawSvg(const std::string& asset_path, const Affine& world, Vec2 rect_min, Vec2 size,
                         Color tint, FillMethod fill, float fill_amount) = 0;
    virtual void DrawShape(const ShapeStyle& shape, const Affine& world, Vec2 rect_min, Vec2 size, Color tint,
                           FillMethod fill, float fill_amount) = 0;
    virtual void DrawText(const std::string& text, const TextStyle& style, const Affine& world, Vec2 rect_min,
                          Vec2 size, float alpha) = 0;
    // The part (uv_min, uv_size; 0..1 from the top-left) of a pixel picture stretched over the node
    // rectangle. Its texture is uploaded again only when the serial moves on, and is released with its
    // stream or when the stream was not drawn for a few frames.
    virtual void DrawPixels(const PixelImage& /*image*/, const Affine& /*world*/, Vec2 /*rect_min*/,
                            Vec2 /*size*/, Vec2 /*uv_min*/, Vec2 /*uv_size*/, Color /*tint*/) {}
    // Size of the text as it would be drawn, in canvas units.
    virtual Vec2 MeasureText(const std::string& text, const TextStyle& style, float wrap_width) = 0;
    // The first character of the text that no font can draw (it would show as a box), or 0.
    virtual std::uint32_t MissingGlyph(const std::string& /*text*/, const TextStyle& /*style*/) { return 0; }
    // Clips everything drawn until the matching PopClip to the node rectangle's screen bounds.
    virtual void PushClip(const Affine& world, Vec2 rect_min, Vec2 size) = 0;
    virtual void PopClip() = 0;
    // True when the picture is known to have no transparent pixel (a screen-filling backdrop hides
    // everything under it).
    virtual bool IsOpaque(const std::string& /*asset_path*/) { return false; }
    // What is drawn from now on until the next call may skip the pixels of this node rectangle: an opaque
    // picture drawn later covers them. nullptr: skip nothing.
    virtual void SetOccluder(const Affine* /*world*/, Vec2 /*rect_min*/, Vec2 /*size*/) {}
};

// A component that draws itself; alpha is what the groups above it leave.
class Drawable {
public:
    virtual ~Drawable() = default;
    virtual void Draw(RenderContext& ctx, const Affine& world, float alpha) = 0;
    // The part of the node rectangle it paints fully opaque, as a rectangle inside it, if any.
    virtual bool OpaqueArea(RenderContext& /*ctx*/, const Affine& /*world*/, float /*alpha*/, Vec2* /*min*/,
                            Vec2* /*size*/) {
        return false;
    }
};

// A component that clips its node's children to the node's rectangle (scroll views, masks).
class Clipper {
public:
    virtual ~Clipper() = default;
    virtual bool ClipsChildren() const { return true; }
};

}  // namespace wobble
