#include "platform/render/GlyphAtlas.h"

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
                if (shelf_x_ + argb->w + 1 > kWidth) {
                    shelf_x_ = 0;
                    shelf_y_ += shelf_h_ + 1;
                    shelf_h_ = 0;
                }
                if (shelf_y_ + argb->h + 1 > height_) {
                    SDL_FreeSurface(argb);
                    // Taller than the whole atlas: such a glyph takes the whole-string path.
                    if (shelf_y_ == 0 && height_ >= kMaxHeight) return glyphs_[key] = g;
                    // Full: twice as tall, or start again at the full height; callers notice through Epoch().
                    if (height_ < kMaxHeight) {
                        const int was = height_;
                        if (!MakeTexture(std::min(kMaxHeight, height_ * 2))) MakeTexture(was);
                    }
                    Clear();
                    return Get(font, code_point, outline_px, color);
                }
                g.rect = {shelf_x_, shelf_y_, argb->w, argb->h};
                SDL_UpdateTexture(texture_, &g.rect, argb->pixels, argb->pitch);
                shelf_x_ += argb->w + 1;
                shelf_h_ = std::max(shelf_h_, argb->h);
                // A rendered glyph's bitmap spans the font's full line height from the ascent down.
                g.offset_x = -outline_px;
                g.top = TTF_FontAscent(font) + outline_px;
                g.ok = true;
                SDL_FreeSurface(argb);
            }
        }
    }
    return glyphs_[key] = g;
}

}  // namespace wobble
