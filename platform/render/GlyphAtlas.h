#pragma once
// Glyphs rendered once (per colour) into one texture and drawn as quads, so text that changes every frame
// (rolling counters) costs no rendering and no allocation. The texture starts a quarter of its full height
// and grows when it fills, so a game in one alphabet keeps a small one. Text that needs shaping (Thai) or
// wrapping takes the whole-string path instead.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace wobble {

class GlyphAtlas {
public:
    struct Glyph {
        SDL_Rect rect{0, 0, 0, 0};  // in the atlas
        int offset_x = 0;           // from the pen position to the bitmap's left edge
        int top = 0;                // from the baseline up to the bitmap's top edge
        int advance = 0;
        bool ok = false;
    };

    explicit GlyphAtlas(SDL_Renderer* renderer);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph of a code point in a font (at the font's current size) with an outline of outline_px, in
    // its colour: coloured glyphs copy without modulation, the software renderer's fast path.
    const Glyph& Get(TTF_Font* font, std::uint32_t code_point, int outline_px, SDL_Color color);
    // A font about to be closed: a font opened later at the same address must not find its glyphs.
    void Forget(TTF_Font* font);
    SDL_Texture* Texture() const { return texture_; }
    int Width() const { return kWidth; }
    int Height() const { return height_; }
    // Bumped whenever the atlas is cleared because it filled up or grew; glyphs looked up before are invalid.
    int Epoch() const { return epoch_; }

private:
    static constexpr int kWidth = 1024, kFirstHeight = 256, kMaxHeight = 1024;
    void Clear();
    // A texture of the given height in place of the current one; false (keeping none) when it cannot.
    bool MakeTexture(int height);

    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::unordered_map<TTF_Font*, std::uint32_t> font_ids_;
    std::uint32_t next_font_id_ = 1;
    std::unordered_map<std::uint32_t, std::uint32_t> color_ids_;  // by 0xRRGGBB
    int height_ = 0;
    int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
    int epoch_ = 0;
};

}  // namespace wobble
