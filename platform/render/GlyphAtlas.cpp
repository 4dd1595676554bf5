#include "platform/render/GlyphAtlas.h"

#include <algorithm>

namespace wobble {

GlyphAtlas::GlyphAtlas(SDL_Renderer* renderer) : renderer_(renderer) {
    glyphs_.reserve(2048);
    MakeTexture(kFirstHeight);
    Clear();
}

bool GlyphAtlas::MakeTexture(int height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kWidth, height);
    height_ = texture_ ? height : 0;
    if (texture_) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    return texture_ != nullptr;
}

GlyphAtlas::~GlyphAtlas() {
    if (texture_) SDL_DestroyTexture(texture_);
}

void GlyphAtlas::Clear() {
    glyphs_.clear();
    shelf_x_ = shelf_y_ = shelf_h_ = 0;
    ++epoch_;
    if (!texture_) return;
    // Row by row from one zero row: a whole zero image would double the atlas's memory for a moment.
    const std::vector<Uint32> zero(static_cast<std::size_t>(kWidth), 0);
    for (int y = 0; y < height_; ++y) {
        const SDL_Rect row{0, y, kWidth, 1};
        SDL_UpdateTexture(texture_, &row, zero.data(), kWidth * 4);
    }
}

void GlyphAtlas::Forget(TTF_Font* font) {
    font_ids_.erase(font);
}

namespace {
// The smallest rectangle holding every pixel of s that is not fully transparent (empty for a space).
SDL_Rect InkBox(const SDL_Surface* s) {
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = y;
            }
    }
    return x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}
}  // namespace

const GlyphAtlas::Glyph& GlyphAtlas::Get(TTF_Font* font, std::uint32_t code_point, int outline_px,
                                         SDL_Color color) {
    auto [fit, inserted] = font_ids_.try_emplace(font, next_font_id_);
    if (inserted) ++next_font_id_;
    const std::uint32_t rgb = (std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) | color.b;
    auto [cit, color_inserted] = color_ids_.try_emplace(rgb, static_cast<std::uint32_t>(color_ids_.size()));
    (void)color_inserted;
    // Code point in 21 bits, outline in 8, colour in 15, font in the rest.
    const std::uint64_t key = (static_cast<std::uint64_t>(fit->second) << 44) |
                              (static_cast<std::uint64_t>(cit->second & 0x7FFF) << 29) |
                              (static_cast<std::uint64_t>(outline_px & 0xFF) << 21) | (code_point & 0x1FFFFF);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;

    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (texture_ && TTF_GlyphMetrics32(font, code_point, &minx, &maxx, &miny, &maxy, &advance) == 0) {
        g.advance = advance;
        TTF_SetFontOutline(font, outline_px);
        SDL_Surface* s =
            TTF_RenderGlyph32_Blended(font, code_point, SDL_Color{color.r, color.g, color.b, 255});
        TTF_SetFontOutline(font, 0);
        if (s) {
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            if (argb) {
                // Only the inked part goes in: a rendered glyph spans the font's whole line height, and
                // every transparent pixel copied is a pixel blended.
                const SDL_Rect ink = InkBox(argb);
                // Bigger than the whole atlas: such a glyph takes the whole-string path.
                if (ink.w + 1 > kWidth || ink.h + 1 > kMaxHeight) {
                    SDL_FreeSurface(argb);
                    return glyphs_[key] = g;
                }
                if (shelf_x_ + ink.w + 1 > kWidth) {
                    shelf_x_ = 0;
                    shelf_y_ += shelf_h_ + 1;
                    shelf_h_ = 0;
                }
                if (shelf_y_ + ink.h + 1 > height_) {
                    SDL_FreeSurface(argb);
                    // Full: twice as tall, or start again at the full height; callers notice through Epoch().
                    const int was = height_;
                    const bool grew = was < kMaxHeight && MakeTexture(std::min(kMaxHeight, was * 2));
                    if (!grew && was < kMaxHeight) MakeTexture(was);  // the old size back, or none
                    Clear();
                    if (!grew && ink.h + 1 > height_) return glyphs_[key] = g;
                    return Get(font, code_point, outline_px, color);
                }
                g.rect = {shelf_x_, shelf_y_, ink.w, ink.h};
                if (ink.w > 0 && ink.h > 0)
                    SDL_UpdateTexture(
                        texture_, &g.rect,
                        static_cast<const Uint8*>(argb->pixels) + ink.y * argb->pitch + ink.x * 4,
                        argb->pitch);
                shelf_x_ += ink.w + 1;
                shelf_h_ = std::max(shelf_h_, ink.h);
                // A rendered glyph's bitmap spans the font's full line height from the ascent down.
                g.offset_x = ink.x - outline_px;
                g.top = TTF_FontAscent(font) + outline_px - ink.y;
                g.ok = true;
                SDL_FreeSurface(argb);
            }
        }
    }
    return glyphs_[key] = g;
}

}  // namespace wobble
