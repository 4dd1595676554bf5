#pragma once
// RenderContext on SDL_Renderer: SVG art rasterised once per needed size, text shaped by SDL_ttf through
// a fallback chain of fonts, both cached; everything drawn as textured geometry so rotation, scale,
// colour and alpha compose.
#include <memory>
#include <string>

#include "platform/render/RenderContext.h"

struct SDL_Renderer;

namespace wobble {

struct FontSet {
    std::string latin_bold, latin_regular, thai_bold, thai_regular, cjk_bold, cjk_regular;
    // Looks for the Noto fonts in <assets>/fonts, then in the system font folders.
    static FontSet Find(const std::string& assets_dir);
};

class SdlRenderContext : public RenderContext {
public:
    // Draws into the renderer's current target; one canvas unit is `pixel_scale` pixels.
    SdlRenderContext(SDL_Renderer* renderer, FontSet fonts, float pixel_scale);
    ~SdlRenderContext() override;

    void BeginFrame(float pixel_scale);
    // The language whose regional glyph forms CJK text uses by default ("ja", "ko", "zh-cn").
    void SetLanguage(const std::string& code);
    // Draws every picture the plain way: the whole texture at a nearby size, stretched over its quad,
    // nothing skipped. Screens drawn both ways are compared to keep the fast paths honest.
    void SetReferenceDrawing(bool on);
    // The pixel format of what it draws into (an SDL_PIXELFORMAT_*): opaque pictures are kept in it when
    // it has no alpha, so the software renderer copies them row by row instead of converting.
    void SetTargetFormat(std::uint32_t format);

    void DrawSvg(const std::string& asset_path, const Affine& world, Vec2 rect_min, Vec2 size, Color tint,
                 FillMethod fill, float fill_amount) override;
    void DrawShape(const ShapeStyle& shape, const Affine& world, Vec2 rect_min, Vec2 size, Color tint,
                   FillMethod fill, float fill_amount) override;
    void DrawText(const std::string& text, const TextStyle& style, const Affine& world, Vec2 rect_min,
                  Vec2 size, float alpha) override;
    void DrawPixels(const PixelImage& image, const Affine& world, Vec2 rect_min, Vec2 size, Vec2 uv_min,
                    Vec2 uv_size, Color tint) override;
    // Textures of pixel pictures held now (each released with its stream or a few frames after its last
    // draw).
    std::size_t PixelStreams() const;
    Vec2 MeasureText(const std::string& text, const TextStyle& style, float wrap_width) override;
    std::uint32_t MissingGlyph(const std::string& text, const TextStyle& style) override;
    void PushClip(const Affine& world, Vec2 rect_min, Vec2 size) override;
    void PopClip() override;
    bool IsOpaque(const std::string& asset_path) override;
    void SetOccluder(const Affine* world, Vec2 rect_min, Vec2 size) override;

    // Counters for the benchmark and the log.
    struct Stats {
        long svg_rasterised = 0, text_rendered = 0, draws = 0;
    };
    const Stats& GetStats() const { return stats_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Stats stats_;
};

}  // namespace wobble
