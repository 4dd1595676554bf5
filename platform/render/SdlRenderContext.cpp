#include "platform/render/SdlRenderContext.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/render/GlyphAtlas.h"

namespace wobble {

namespace {

constexpr float kHalfW = 320, kHalfH = 568;

// Raster sizes snap to steps so a scaling animation reuses a few textures instead of making one a frame.
int Quantise(float px) {
    int v = static_cast<int>(std::ceil(std::max(1.0f, px)));
    const int step = v <= 32 ? 4 : v <= 256 ? 16 : 32;
    v = (v + step - 1) / step * step;
    return std::min(v, 4096);
}

std::string Hex2(float c) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)));
    return buf;
}
std::string HexColor(const Color& c) {
    return "#" + Hex2(c.r) + Hex2(c.g) + Hex2(c.b);
}

// Decodes one UTF-8 code point at s[i], advancing i; invalid bytes read as U+FFFD.
std::uint32_t NextCodePoint(const std::string& s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return cp;
}

bool IsCjk(std::uint32_t cp) {
    return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) ||
           (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x1100 && cp <= 0x11FF);
}

struct Surface {
    SDL_Surface* s = nullptr;
    ~Surface() {
        if (s) SDL_FreeSurface(s);
    }
};

// Straight-alpha "over" of src onto dst at (x, y); both RGBA32.
void BlendOver(SDL_Surface* dst, SDL_Surface* src, int x, int y) {
    SDL_Surface* conv = src->format->format == SDL_PIXELFORMAT_RGBA32
                            ? src
                            : SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    if (!conv) return;
    for (int sy = 0; sy < conv->h; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= dst->h) continue;
        const auto* sp = static_cast<const Uint8*>(conv->pixels) + sy * conv->pitch;
        auto* dp = static_cast<Uint8*>(dst->pixels) + dy * dst->pitch;
        for (int sx = 0; sx < conv->w; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= dst->w) continue;
            const Uint8* s = sp + sx * 4;
            Uint8* d = dp + dx * 4;
            const float sa = s[3] / 255.0f, da = d[3] / 255.0f;
            const float oa = sa + da * (1 - sa);
            if (oa <= 0) continue;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<Uint8>(std::lround((s[k] * sa + d[k] * da * (1 - sa)) / oa));
            d[3] = static_cast<Uint8>(std::lround(oa * 255));
        }
    }
    if (conv != src) SDL_FreeSurface(conv);
}

}  // namespace

FontSet FontSet::Find(const std::string& assets_dir) {
    namespace fs = std::filesystem;
    auto pick = [&](const char* name, std::initializer_list<const char*> system_dirs) {
        std::error_code ec;
        if (!assets_dir.empty() && fs::exists(fs::path(assets_dir) / "fonts" / name, ec))
            return (fs::path(assets_dir) / "fonts" / name).string();
        for (const char* d : system_dirs)
            if (fs::exists(fs::path(d) / name, ec)) return (fs::path(d) / name).string();
        return std::string();
    };
    const auto ttf = {"/usr/share/fonts/truetype/noto"};
    const auto otf = {"/usr/share/fonts/opentype/noto"};
    FontSet f;
    f.latin_bold = pick("NotoSans-Bold.ttf", ttf);
    f.latin_regular = pick("NotoSans-Regular.ttf", ttf);
    f.thai_bold = pick("NotoSansThai-Bold.ttf", ttf);
    f.thai_regular = pick("NotoSansThai-Regular.ttf", ttf);
    f.cjk_bold = pick("NotoSansCJK-Bold.ttc", otf);
    f.cjk_regular = pick("NotoSansCJK-Regular.ttc", otf);
    return f;
}

struct SdlRenderContext::Impl {
    SDL_Renderer* renderer;
    FontSet fonts;
    float scale = 1;
    std::string language = "en";
    long frame = 0;

    struct Tex {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;     // pixels
        float ascent_px = 0;  // text only
        long last_used = 0;
    };
    std::unordered_map<std::string, Tex> textures;
    std::unordered_map<std::string, Tex> text_textures;  // separate: labels that change churn through it
    std::unordered_map<std::string, std::string> svg_sources;  // file bytes, or "" when missing
    std::unordered_map<std::string, TTF_Font*> font_cache;
    std::vector<SDL_Rect> clips;
    std::string key;  // reused for cache keys so steady frames allocate nothing
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    std::unique_ptr<GlyphAtlas> atlas;
    std::unordered_map<std::string, int> fitted_px;  // shrink-to-fit results by text, size and width
    struct PlacedGlyph {
        const GlyphAtlas::Glyph* glyph;
        int x, line;
    };
    std::vector<PlacedGlyph> placed;
    std::vector<int> line_widths;

    ~Impl() {
        for (auto* map : {&textures, &text_textures})
            for (auto& [k, t] : *map)
                if (t.texture) SDL_DestroyTexture(t.texture);
        for (auto& [k, f] : font_cache)
            if (f) TTF_CloseFont(f);
    }

    SDL_FPoint ToPixels(const Affine& world, Vec2 p) const {
        const Vec2 w = world.Apply(p);
        return {(w.x + kHalfW) * scale, (kHalfH - w.y) * scale};
    }

    // Draws the sub-rectangle [u0,u1]x[v0,v1] of a texture over local rectangle [x0,x1]x[y0,y1].
    void Quad(SDL_Texture* tex, const Affine& world, float x0, float y0, float x1, float y1, float u0,
              float v0, float u1, float v1, Color tint) {
        const SDL_Color c{static_cast<Uint8>(std::clamp(tint.r, 0.f, 1.f) * 255),
                          static_cast<Uint8>(std::clamp(tint.g, 0.f, 1.f) * 255),
                          static_cast<Uint8>(std::clamp(tint.b, 0.f, 1.f) * 255),
                          static_cast<Uint8>(std::clamp(tint.a, 0.f, 1.f) * 255)};
        const SDL_FPoint tl = ToPixels(world, {x0, y1}), tr = ToPixels(world, {x1, y1}),
                         bl = ToPixels(world, {x0, y0});
        // The software renderer mangles big turned triangles (its fixed-point edges overflow), so a large
        // quad that is not upright is drawn as a grid of smaller cells.
        const bool upright = std::fabs(tl.y - tr.y) < 0.01f && std::fabs(tl.x - bl.x) < 0.01f;
        const float edge =
            std::max(std::hypot(tr.x - tl.x, tr.y - tl.y), std::hypot(bl.x - tl.x, bl.y - tl.y));
        const int cells = upright ? 1 : std::clamp(static_cast<int>(std::ceil(edge / kMaxCellPx)), 1, 16);
        verts.clear();
        indices.clear();
        for (int j = 0; j <= cells; ++j) {
            const float ty = static_cast<float>(j) / cells;
            for (int i = 0; i <= cells; ++i) {
                const float tx = static_cast<float>(i) / cells;
                verts.push_back({ToPixels(world, {x0 + (x1 - x0) * tx, y1 + (y0 - y1) * ty}),
                                 c,
                                 {u0 + (u1 - u0) * tx, v0 + (v1 - v0) * ty}});
            }
        }
        for (int j = 0; j < cells; ++j) {
            for (int i = 0; i < cells; ++i) {
                const int a = j * (cells + 1) + i, b = a + 1, d = a + cells + 1, e = d + 1;
                for (int k : {a, b, e, a, e, d}) indices.push_back(k);
            }
        }
        SDL_RenderGeometry(renderer, tex, verts.data(), static_cast<int>(verts.size()), indices.data(),
                           static_cast<int>(indices.size()));
    }
    static constexpr float kMaxCellPx = 256;

    void Radial(SDL_Texture* tex, const Affine& world, Vec2 min, Vec2 size, float amount, Color tint) {
        const SDL_Color c{static_cast<Uint8>(tint.r * 255), static_cast<Uint8>(tint.g * 255),
                          static_cast<Uint8>(tint.b * 255),
                          static_cast<Uint8>(std::clamp(tint.a, 0.f, 1.f) * 255)};
        const Vec2 centre{min.x + size.x / 2, min.y + size.y / 2};
        auto uv = [&](Vec2 p) { return SDL_FPoint{(p.x - min.x) / size.x, 1 - (p.y - min.y) / size.y}; };
        verts.clear();
        indices.clear();
        verts.push_back({ToPixels(world, centre), c, uv(centre)});
        const int steps = 64;
        const float sweep = std::clamp(amount, 0.0f, 1.0f) * 6.2831853f;
        for (int k = 0; k <= steps; ++k) {
            const float a = sweep * k / steps;
            const float dx = std::sin(a), dy = std::cos(a);  // clockwise from the top
            const float tx = std::fabs(dx) > 1e-6f ? (size.x / 2) / std::fabs(dx) : 1e30f;
            const float ty = std::fabs(dy) > 1e-6f ? (size.y / 2) / std::fabs(dy) : 1e30f;
            const float t = std::min(tx, ty);
            const Vec2 p{centre.x + dx * t, centre.y + dy * t};
            verts.push_back({ToPixels(world, p), c, uv(p)});
            if (k > 0) {
                indices.push_back(0);
                indices.push_back(k);
                indices.push_back(k + 1);
            }
        }
        SDL_RenderGeometry(renderer, tex, verts.data(), static_cast<int>(verts.size()), indices.data(),
                           static_cast<int>(indices.size()));
    }

    void Filled(SDL_Texture* tex, const Affine& world, Vec2 min, Vec2 size, Color tint, FillMethod fill,
                float amount) {
        const float a = std::clamp(amount, 0.0f, 1.0f);
        switch (fill) {
            case FillMethod::None:
                Quad(tex, world, min.x, min.y, min.x + size.x, min.y + size.y, 0, 0, 1, 1, tint);
                break;
            case FillMethod::Horizontal:
                Quad(tex, world, min.x, min.y, min.x + size.x * a, min.y + size.y, 0, 0, a, 1, tint);
                break;
            case FillMethod::Vertical:
                Quad(tex, world, min.x, min.y, min.x + size.x, min.y + size.y * a, 0, 1 - a, 1, 1, tint);
                break;
            case FillMethod::Radial:
                Radial(tex, world, min, size, a, tint);
                break;
        }
    }

    Tex Rasterise(const std::string& what, const std::string& svg, int w, int h) {
        Tex t;
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
        SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (s) {
            t.texture = SDL_CreateTextureFromSurface(renderer, s);
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            t.w = s->w;
            t.h = s->h;
            SDL_FreeSurface(s);
        } else {
            Log::Warn("render", "cannot rasterise " + what + ": " + IMG_GetError());
        }
        return t;
    }

    // The texture cached under `key` in `map`, made by make() on a miss; nullptr when it could not be made.
    template <typename Make>
    Tex* Cached(std::unordered_map<std::string, Tex>& map, Make&& make) {
        auto it = map.find(key);
        if (it == map.end()) {
            const std::string k = key;  // make() may reuse `key` for its own lookups
            Tex t = make();
            t.last_used = frame;
            it = map.emplace(k, t).first;
        }
        it->second.last_used = frame;
        return it->second.texture ? &it->second : nullptr;
    }

    void AppendColor(const Color& c, bool with_alpha = false) {
        key.append(std::to_string(static_cast<int>(c.r * 255))).append(",");
        key.append(std::to_string(static_cast<int>(c.g * 255))).append(",");
        key.append(std::to_string(static_cast<int>(c.b * 255)));
        if (with_alpha) key.append(",").append(std::to_string(static_cast<int>(c.a * 255)));
        key.append("|");
    }

    const std::string& SvgSource(const std::string& asset_path) {
        auto it = svg_sources.find(asset_path);
        if (it != svg_sources.end()) return it->second;
        std::string text;
        if (!Assets::ReadText(Assets::File(asset_path), &text)) {
            Log::Error("render", "missing picture " + asset_path);
            text.clear();
        }
        return svg_sources[asset_path] = text;
    }

    // ---- text ----
    TTF_Font* Font(const std::string& file, long index, int px) {
        if (file.empty()) return nullptr;
        key.assign(file).append("#").append(std::to_string(index)).append("@").append(std::to_string(px));
        auto it = font_cache.find(key);
        if (it != font_cache.end()) return it->second;
        TTF_Font* f = TTF_OpenFontIndex(file.c_str(), px, index);
        if (!f) Log::Error("render", "cannot open font " + file + ": " + TTF_GetError());
        return font_cache[key] = f;
    }

    long CjkIndex(const std::string& lang) const {
        // Face order inside NotoSansCJK .ttc: JP, KR, SC, TC, HK.
        if (lang == "ko") return 1;
        if (lang == "zh-cn") return 2;
        return 0;
    }

    struct Run {
        TTF_Font* font;
        std::string text;
    };
    struct Line {
        std::vector<Run> runs;
        int width = 0;
    };

    std::vector<Run> SplitRuns(const std::string& s, const TextStyle& style, int px) {
        const std::string& lang = style.language.empty() ? language : style.language;
        TTF_Font* chain[3] = {Font(style.bold ? fonts.latin_bold : fonts.latin_regular, 0, px),
                              Font(style.bold ? fonts.thai_bold : fonts.thai_regular, 0, px),
                              Font(style.bold ? fonts.cjk_bold : fonts.cjk_regular, CjkIndex(lang), px)};
        std::vector<Run> runs;
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t start = i;
            const std::uint32_t cp = NextCodePoint(s, i);
            TTF_Font* pick = nullptr;
            // CJK punctuation and letters take the CJK face so regional forms apply.
            const int first = IsCjk(cp) ? 2 : 0;
            for (int k = first; k < 3 && !pick; ++k)
                if (chain[k] && TTF_GlyphIsProvided32(chain[k], cp)) pick = chain[k];
            for (int k = 0; k < first && !pick; ++k)
                if (chain[k] && TTF_GlyphIsProvided32(chain[k], cp)) pick = chain[k];
            if (!pick) pick = chain[0] ? chain[0] : chain[2];
            // Combining marks stay with the run before them so they shape on their base.
            const bool mark = (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0E31 && cp <= 0x0E3A) ||
                              (cp >= 0x0E47 && cp <= 0x0E4E);
            if (!runs.empty() && (runs.back().font == pick || mark)) {
                runs.back().text.append(s, start, i - start);
            } else {
                runs.push_back({pick, s.substr(start, i - start)});
            }
        }
        return runs;
    }

    int RunWidth(const Run& r) {
        int w = 0, h = 0;
        if (r.font) TTF_SizeUTF8(r.font, r.text.c_str(), &w, &h);
        return w;
    }

    // Breaks text into lines: at "\n", and at spaces (or between CJK characters) to fit wrap_px.
    std::vector<Line> Layout(const std::string& text, const TextStyle& style, int px, int wrap_px) {
        std::vector<Line> lines;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t nl = text.find('\n', start);
            if (nl == std::string::npos) nl = text.size();
            const std::string para = text.substr(start, nl - start);
            if (!style.wrap || wrap_px <= 0) {
                Line line;
                line.runs = SplitRuns(para, style, px);
                for (auto& r : line.runs) line.width += RunWidth(r);
                lines.push_back(std::move(line));
            } else {
                // Greedy: add break units while they fit.
                std::vector<std::string> units;
                std::string cur;
                for (std::size_t i = 0; i < para.size();) {
                    const std::size_t s0 = i;
                    const std::uint32_t cp = NextCodePoint(para, i);
                    cur.append(para, s0, i - s0);
                    if (cp == ' ' || IsCjk(cp)) {
                        units.push_back(cur);
                        cur.clear();
                    }
                }
                if (!cur.empty()) units.push_back(cur);
                std::string line_text;
                auto width_of = [&](const std::string& t) {
                    int w = 0;
                    for (auto& r : SplitRuns(t, style, px)) w += RunWidth(r);
                    return w;
                };
                auto flush = [&] {
                    while (!line_text.empty() && line_text.back() == ' ') line_text.pop_back();
                    Line line;
                    line.runs = SplitRuns(line_text, style, px);
                    for (auto& r : line.runs) line.width += RunWidth(r);
                    lines.push_back(std::move(line));
                    line_text.clear();
                };
                for (const auto& u : units) {
                    if (!line_text.empty() && width_of(line_text + u) > wrap_px) flush();
                    line_text += u;
                }
                flush();
            }
            if (nl >= text.size()) break;
            start = nl + 1;
        }
        return lines;
    }

    int LineHeight(const TextStyle& style, int px) {
        int h = 0;
        for (const std::string* f : {&fonts.latin_bold, &fonts.thai_bold})
            if (TTF_Font* font = Font(style.bold ? *f : *f, 0, px)) h = std::max(h, TTF_FontLineSkip(font));
        return h > 0 ? h : px;
    }

    int Ascent(const TextStyle& style, int px) {
        int a = 0;
        if (TTF_Font* f = Font(style.bold ? fonts.latin_bold : fonts.latin_regular, 0, px))
            a = TTF_FontAscent(f);
        if (TTF_Font* f = Font(style.bold ? fonts.thai_bold : fonts.thai_regular, 0, px))
            a = std::max(a, TTF_FontAscent(f));
        return a;
    }

    // Text without shaping needs or wrapping is laid out from atlas glyphs: no rendering, no allocation
    // once its glyphs were seen. False when the text needs the whole-string path.
    bool DrawFromAtlas(const std::string& text, const TextStyle& style, const Affine& world, Vec2 rect_min,
                       Vec2 size, float alpha, int px, int outline_px, float px_per_unit) {
        if (style.wrap || !atlas || !atlas->Texture()) return false;
        const std::string& lang = style.language.empty() ? language : style.language;
        TTF_Font* latin = Font(style.bold ? fonts.latin_bold : fonts.latin_regular, 0, px);
        TTF_Font* cjk = Font(style.bold ? fonts.cjk_bold : fonts.cjk_regular, CjkIndex(lang), px);
        if (!latin) return false;
        const int epoch = atlas->Epoch();
        for (int pass = 0; pass < 2; ++pass) {
            placed.clear();
            line_widths.assign(1, 0);
            int pen = 0, line = 0;
            std::uint32_t prev = 0;
            TTF_Font* prev_font = nullptr;
            for (std::size_t i = 0; i < text.size();) {
                const std::uint32_t cp = NextCodePoint(text, i);
                if (cp == '\n') {
                    line_widths[line] = pen;
                    line_widths.push_back(0);
                    ++line;
                    pen = 0;
                    prev = 0;
                    continue;
                }
                // Scripts that need shaping go the whole-string way.
                if ((cp >= 0x0E00 && cp <= 0x0E7F) || (cp >= 0x0300 && cp <= 0x036F) ||
                    (cp >= 0x0590 && cp <= 0x08FF))
                    return false;
                TTF_Font* f = nullptr;
                if (IsCjk(cp) && cjk && TTF_GlyphIsProvided32(cjk, cp))
                    f = cjk;
                else if (TTF_GlyphIsProvided32(latin, cp))
                    f = latin;
                else if (cjk && TTF_GlyphIsProvided32(cjk, cp))
                    f = cjk;
                else
                    return false;
                if (prev && prev_font == f) pen += TTF_GetFontKerningSizeGlyphs32(f, prev, cp);
                const GlyphAtlas::Glyph& g = atlas->Get(f, cp, pass == 0 ? outline_px : 0);
                if (atlas->Epoch() != epoch) return false;  // the atlas was just cleared; draw next frame
                if (g.ok) placed.push_back({&g, pen + g.offset_x, line});
                pen += g.advance;
                prev = cp;
                prev_font = f;
            }
            line_widths[line] = pen;
            if (pass == 0 && outline_px == 0) continue;
            const int line_h = LineHeight(style, px);
            int w = 0;
            for (int lw : line_widths) w = std::max(w, lw);
            const float total_w = (w + outline_px * 2) / px_per_unit;
            const float total_h =
                (line_h * static_cast<float>(line_widths.size()) + outline_px * 2) / px_per_unit;
            float x0 = rect_min.x;
            if (style.align == TextAlign::Center) x0 = rect_min.x + (size.x - total_w) / 2;
            if (style.align == TextAlign::Right) x0 = rect_min.x + size.x - total_w;
            float top = rect_min.y + (size.y + total_h) / 2;
            if (style.valign == VerticalAlign::Top) top = rect_min.y + size.y;
            if (style.valign == VerticalAlign::Bottom) top = rect_min.y + total_h;
            const Color c = pass == 0 ? style.outline_color : style.color;
            const SDL_Color vc{static_cast<Uint8>(c.r * 255), static_cast<Uint8>(c.g * 255),
                               static_cast<Uint8>(c.b * 255),
                               static_cast<Uint8>(std::clamp(alpha * style.color.a, 0.0f, 1.0f) * 255)};
            const float inv = 1.0f / atlas->Size();
            verts.clear();
            indices.clear();
            for (const auto& p : placed) {
                const GlyphAtlas::Glyph& g = *p.glyph;
                int lx = outline_px;
                if (style.align == TextAlign::Center) lx += (w - line_widths[p.line]) / 2;
                if (style.align == TextAlign::Right) lx += w - line_widths[p.line];
                const float gx0 = x0 + (lx + p.x) / px_per_unit;
                const float gy1 = top - (outline_px + p.line * line_h +
                                         (TTF_FontAscent(latin) - (g.top - (pass == 0 ? outline_px : 0)))) /
                                            px_per_unit;
                const float gx1 = gx0 + g.rect.w / px_per_unit, gy0 = gy1 - g.rect.h / px_per_unit;
                const float u0 = g.rect.x * inv, v0 = g.rect.y * inv, u1 = (g.rect.x + g.rect.w) * inv,
                            v1 = (g.rect.y + g.rect.h) * inv;
                const int base = static_cast<int>(verts.size());
                verts.push_back({ToPixels(world, {gx0, gy1}), vc, {u0, v0}});
                verts.push_back({ToPixels(world, {gx1, gy1}), vc, {u1, v0}});
                verts.push_back({ToPixels(world, {gx1, gy0}), vc, {u1, v1}});
                verts.push_back({ToPixels(world, {gx0, gy0}), vc, {u0, v1}});
                for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
            }
            if (!verts.empty())
                SDL_RenderGeometry(renderer, atlas->Texture(), verts.data(), static_cast<int>(verts.size()),
                                   indices.data(), static_cast<int>(indices.size()));
        }
        return true;
    }

    SDL_Surface* RenderLines(const std::vector<Line>& lines, const TextStyle& style, int px, int outline_px) {
        const int line_h = LineHeight(style, px);
        const int ascent = Ascent(style, px);
        int w = 0;
        for (const auto& l : lines) w = std::max(w, l.width);
        const int pad = outline_px;
        const int total_w = w + pad * 2, total_h = line_h * static_cast<int>(lines.size()) + pad * 2;
        if (total_w <= 0 || total_h <= 0) return nullptr;
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, total_w, total_h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!out) return nullptr;
        SDL_FillRect(out, nullptr, 0);
        const SDL_Color fill{static_cast<Uint8>(style.color.r * 255), static_cast<Uint8>(style.color.g * 255),
                             static_cast<Uint8>(style.color.b * 255), 255};
        const SDL_Color edge{static_cast<Uint8>(style.outline_color.r * 255),
                             static_cast<Uint8>(style.outline_color.g * 255),
                             static_cast<Uint8>(style.outline_color.b * 255), 255};
        for (int pass = outline_px > 0 ? 0 : 1; pass < 2; ++pass) {
            for (std::size_t li = 0; li < lines.size(); ++li) {
                const Line& l = lines[li];
                int x = pad;
                if (style.align == TextAlign::Center) x += (w - l.width) / 2;
                if (style.align == TextAlign::Right) x += w - l.width;
                const int baseline = pad + static_cast<int>(li) * line_h + ascent;
                for (const auto& r : l.runs) {
                    if (!r.font || r.text.empty()) continue;
                    const int rw = RunWidth(r);
                    TTF_SetFontOutline(r.font, pass == 0 ? outline_px : 0);
                    Surface s{TTF_RenderUTF8_Blended(r.font, r.text.c_str(), pass == 0 ? edge : fill)};
                    TTF_SetFontOutline(r.font, 0);
                    if (s.s) {
                        const int off = pass == 0 ? outline_px : 0;
                        BlendOver(out, s.s, x - off, baseline - TTF_FontAscent(r.font) - off);
                    }
                    x += rw;
                }
            }
        }
        return out;
    }
};

SdlRenderContext::SdlRenderContext(SDL_Renderer* renderer, FontSet fonts, float pixel_scale)
    : impl_(std::make_unique<Impl>()) {
    if (!TTF_WasInit()) TTF_Init();
    impl_->renderer = renderer;
    impl_->fonts = std::move(fonts);
    impl_->scale = pixel_scale;
    impl_->textures.reserve(1024);
    impl_->atlas = std::make_unique<GlyphAtlas>(renderer);
    impl_->verts.reserve(4096);
    impl_->indices.reserve(6144);
    impl_->placed.reserve(1024);
}

SdlRenderContext::~SdlRenderContext() = default;

void SdlRenderContext::BeginFrame(float pixel_scale) {
    ++impl_->frame;
    impl_->scale = pixel_scale;
    impl_->clips.clear();
    SDL_RenderSetClipRect(impl_->renderer, nullptr);
    // Forget textures unused for a while so memory follows what is on screen: pictures after ten
    // seconds, texts (counters change every frame) after half a second.
    auto sweep = [&](std::unordered_map<std::string, Impl::Tex>& map, long max_idle) {
        for (auto it = map.begin(); it != map.end();) {
            if (impl_->frame - it->second.last_used > max_idle) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    };
    if (impl_->frame % 30 == 0) sweep(impl_->text_textures, 30);
    if (impl_->frame % 300 == 0 && impl_->textures.size() > 256) sweep(impl_->textures, 600);
}

void SdlRenderContext::SetLanguage(const std::string& code) {
    impl_->language = code;
}

void SdlRenderContext::DrawSvg(const std::string& asset_path, const Affine& world, Vec2 rect_min, Vec2 size,
                               Color tint, FillMethod fill, float fill_amount) {
    if (size.x <= 0 || size.y <= 0) return;
    Impl& im = *impl_;
    const Vec2 s = world.Scale();
    const int w = Quantise(size.x * s.x * im.scale), h = Quantise(size.y * s.y * im.scale);
    im.key.assign("svg:")
        .append(asset_path)
        .append("@")
        .append(std::to_string(w))
        .append("x")
        .append(std::to_string(h));
    Impl::Tex* t = im.Cached(im.textures, [&] {
        ++stats_.svg_rasterised;
        const std::string& svg = im.SvgSource(asset_path);
        return svg.empty() ? Impl::Tex{} : im.Rasterise(asset_path, svg, w, h);
    });
    if (!t) return;
    im.Filled(t->texture, world, rect_min, size, tint, fill, fill_amount);
    ++stats_.draws;
}

void SdlRenderContext::DrawShape(const ShapeStyle& shape, const Affine& world, Vec2 rect_min, Vec2 size,
                                 Color tint, FillMethod fill, float fill_amount) {
    if (size.x <= 0 || size.y <= 0) return;
    Impl& im = *impl_;
    const Vec2 s = world.Scale();
    const int w = Quantise(size.x * s.x * im.scale), h = Quantise(size.y * s.y * im.scale);
    // The shape is drawn at the node's own proportions so corners stay round at any size.
    const int cw = static_cast<int>(std::lround(size.x)), ch = static_cast<int>(std::lround(size.y));
    im.key.assign("shape:")
        .append(std::to_string(cw))
        .append("x")
        .append(std::to_string(ch))
        .append("@")
        .append(std::to_string(w))
        .append("x")
        .append(std::to_string(h))
        .append(":")
        .append(std::to_string(static_cast<int>(shape.radius * 10)))
        .append(":")
        .append(std::to_string(static_cast<int>(shape.outline_width * 10)))
        .append(":");
    im.AppendColor(shape.fill, true);
    im.AppendColor(shape.outline);
    Impl::Tex* t = im.Cached(im.textures, [&] {
        ++stats_.svg_rasterised;
        const float ow = shape.outline_width;
        const float r = std::min(shape.radius, std::min(size.x, size.y) / 2);
        char svg[768];
        std::snprintf(
            svg, sizeof svg,
            "<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d' viewBox='0 0 %.2f %.2f'>"
            "<rect x='%.2f' y='%.2f' width='%.2f' height='%.2f' rx='%.2f' fill='%s' fill-opacity='%.3f' "
            "%s/></svg>",
            w, h, size.x, size.y, ow / 2, ow / 2, std::max(0.0f, size.x - ow), std::max(0.0f, size.y - ow),
            std::max(0.0f, r - ow / 2), HexColor(shape.fill).c_str(), shape.fill.a,
            ow > 0 ? ("stroke='" + HexColor(shape.outline) + "' stroke-width='" + std::to_string(ow) + "'")
                         .c_str()
                   : "");
        return im.Rasterise("a shape", svg, w, h);
    });
    if (!t) return;
    im.Filled(t->texture, world, rect_min, size, tint, fill, fill_amount);
    ++stats_.draws;
}

void SdlRenderContext::DrawText(const std::string& text, const TextStyle& style, const Affine& world,
                                Vec2 rect_min, Vec2 size, float alpha) {
    Impl& im = *impl_;
    const Vec2 s = world.Scale();
    const float px_per_unit = im.scale * std::max(0.01f, s.y);
    int px = std::max(4, static_cast<int>(std::lround(style.size * px_per_unit)));
    const int outline_px =
        style.outline > 0 ? std::max(1, static_cast<int>(std::lround(style.outline * px_per_unit))) : 0;
    const int wrap_px = style.wrap ? static_cast<int>(size.x * im.scale * s.x) : 0;
    if (style.fit && !style.wrap) {
        const int room = static_cast<int>(size.x * im.scale * s.x) - outline_px * 2;
        im.key.assign(text).append("|").append(std::to_string(px)).append("|").append(std::to_string(room));
        auto fit = im.fitted_px.find(im.key);
        if (fit == im.fitted_px.end()) {
            const std::string k = im.key;
            TextStyle st = style;
            if (st.language.empty()) st.language = im.language;
            int natural = 0;
            for (const auto& line : im.Layout(text, st, px, 0)) natural = std::max(natural, line.width);
            const int fitted = natural > room && room > 0 ? std::max(4, px * room / natural) : px;
            if (im.fitted_px.size() > 4096) im.fitted_px.clear();
            fit = im.fitted_px.emplace(k, fitted).first;
        }
        px = fit->second;
    }
    if (im.DrawFromAtlas(text, style, world, rect_min, size, alpha, px, outline_px, px_per_unit)) {
        ++stats_.draws;
        return;
    }
    const std::string& lang = style.language.empty() ? im.language : style.language;
    im.key.assign("text:")
        .append(text)
        .append("|")
        .append(std::to_string(px))
        .append("|")
        .append(std::to_string(outline_px))
        .append("|")
        .append(std::to_string(wrap_px))
        .append("|")
        .append(style.bold ? "b" : "r")
        .append(std::to_string(static_cast<int>(style.align)))
        .append(lang)
        .append("|");
    im.AppendColor(style.color);
    im.AppendColor(style.outline_color);
    Impl::Tex* t = im.Cached(im.text_textures, [&] {
        ++stats_.text_rendered;
        TextStyle st = style;
        st.language = lang;
        auto lines = im.Layout(text, st, px, wrap_px);
        SDL_Surface* surface = im.RenderLines(lines, st, px, outline_px);
        Impl::Tex tex;
        if (surface) {
            tex.texture = SDL_CreateTextureFromSurface(im.renderer, surface);
            SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_BLEND);
            tex.w = surface->w;
            tex.h = surface->h;
            SDL_FreeSurface(surface);
        }
        return tex;
    });
    if (!t) return;
    // The texture's size back in the node's units, placed by the alignment inside the rectangle.
    const float w = t->w / px_per_unit, h = t->h / px_per_unit;
    float x0 = rect_min.x;
    if (style.align == TextAlign::Center) x0 = rect_min.x + (size.x - w) / 2;
    if (style.align == TextAlign::Right) x0 = rect_min.x + size.x - w;
    float y0 = rect_min.y + (size.y - h) / 2;
    if (style.valign == VerticalAlign::Top) y0 = rect_min.y + size.y - h;
    if (style.valign == VerticalAlign::Bottom) y0 = rect_min.y;
    im.Quad(t->texture, world, x0, y0, x0 + w, y0 + h, 0, 0, 1, 1, Color{1, 1, 1, alpha * style.color.a});
    ++stats_.draws;
}

Vec2 SdlRenderContext::MeasureText(const std::string& text, const TextStyle& style, float wrap_width) {
    Impl& im = *impl_;
    const int px = std::max(4, static_cast<int>(std::lround(style.size * im.scale)));
    TextStyle st = style;
    if (st.language.empty()) st.language = im.language;
    auto lines = im.Layout(text, st, px, style.wrap ? static_cast<int>(wrap_width * im.scale) : 0);
    int w = 0;
    for (const auto& l : lines) w = std::max(w, l.width);
    return {w / im.scale, im.LineHeight(st, px) * static_cast<float>(lines.size()) / im.scale};
}

std::uint32_t SdlRenderContext::MissingGlyph(const std::string& text, const TextStyle& style) {
    Impl& im = *impl_;
    const std::string& lang = style.language.empty() ? im.language : style.language;
    // Which characters a face has does not depend on its size.
    constexpr int kPx = 16;
    TTF_Font* chain[3] = {
        im.Font(style.bold ? im.fonts.latin_bold : im.fonts.latin_regular, 0, kPx),
        im.Font(style.bold ? im.fonts.thai_bold : im.fonts.thai_regular, 0, kPx),
        im.Font(style.bold ? im.fonts.cjk_bold : im.fonts.cjk_regular, im.CjkIndex(lang), kPx)};
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = NextCodePoint(text, i);
        // Controls, zero-width joiners and variation selectors draw nothing of their own.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0xFE00 && cp <= 0xFE0F))
            continue;
        bool drawn = false;
        for (TTF_Font* f : chain) drawn = drawn || (f && TTF_GlyphIsProvided32(f, cp));
        if (!drawn) return cp;
    }
    return 0;
}

void SdlRenderContext::PushClip(const Affine& world, Vec2 rect_min, Vec2 size) {
    Impl& im = *impl_;
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
    for (Vec2 p : {rect_min, Vec2{rect_min.x + size.x, rect_min.y}, Vec2{rect_min.x, rect_min.y + size.y},
                   Vec2{rect_min.x + size.x, rect_min.y + size.y}}) {
        const SDL_FPoint q = im.ToPixels(world, p);
        minx = std::min(minx, q.x);
        miny = std::min(miny, q.y);
        maxx = std::max(maxx, q.x);
        maxy = std::max(maxy, q.y);
    }
    SDL_Rect r{static_cast<int>(std::floor(minx)), static_cast<int>(std::floor(miny)),
               static_cast<int>(std::ceil(maxx - std::floor(minx))),
               static_cast<int>(std::ceil(maxy - std::floor(miny)))};
    if (!im.clips.empty()) {
        SDL_Rect both;
        if (!SDL_IntersectRect(&r, &im.clips.back(), &both)) both = SDL_Rect{0, 0, 0, 0};
        r = both;
    }
    im.clips.push_back(r);
    SDL_RenderSetClipRect(im.renderer, &r);
}

void SdlRenderContext::PopClip() {
    Impl& im = *impl_;
    if (!im.clips.empty()) im.clips.pop_back();
    SDL_RenderSetClipRect(im.renderer, im.clips.empty() ? nullptr : &im.clips.back());
}

}  // namespace wobble
