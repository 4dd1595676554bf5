#include "platform/render/SdlRenderContext.h"

#include "platform/Utf8Text.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/render/AffineSampler.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/RasterStore.h"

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

// Decodes one UTF-8 code point at s[i], advancing i; a malformed byte reads as U+FFFD.
std::uint32_t NextCodePoint(const std::string& s, std::size_t& i) {
    char32_t cp = 0;
    const int len = DecodeUtf8(s, i, &cp);
    if (len == 0) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(len);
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
        SDL_Surface* source = nullptr;  // premultiplied pixels the sampler reads (software renderer only)
        int w = 0, h = 0;               // pixels
        bool opaque = false;            // every pixel fully covered: drawn without blending
        // A rectangle of one opaque colour inside a picture that is not opaque (a rounded panel's
        // inside): filled instead of blended, only the rest is blended. Empty when there is none.
        SDL_Rect inner{0, 0, 0, 0};
        Uint32 inner_argb = 0;
        std::size_t bytes = 0;
        long last_used = 0;
        // A copy drawn whenever a tint or an alpha modulates it. The software renderer rebuilds (and
        // allocates) a texture's blit mapping each time its modulation switches on or off, so a picture
        // drawn both plain and tinted in one frame (greyed-out slot icons beside lit ones) keeps one
        // texture per state. Made on the first switch.
        SDL_Texture* modulated = nullptr;
        int last_modulation = -1;
        void Release() {
            if (texture) SDL_DestroyTexture(texture);
            if (modulated) SDL_DestroyTexture(modulated);
            if (source) SDL_FreeSurface(source);
            texture = nullptr;
            modulated = nullptr;
            source = nullptr;
        }
    };
    Uint32 opaque_format = SDL_PIXELFORMAT_ARGB8888;  // opaque textures: the target's format
    bool software = false;   // SDL's software renderer: turned and scaled pictures go through the sampler
    bool reference = false;  // every picture drawn the plain way (a stretched texture), for comparisons
    SDL_Texture* scratch = nullptr;  // streaming: where sampled pictures are uploaded
    int scratch_w = 0, scratch_h = 0;
    std::vector<std::uint32_t> scratch_pixels;
    std::size_t picture_bytes = 0;
    SDL_Rect occluder{0, 0, 0, 0};  // pixels an opaque picture drawn later will cover; empty when none
    static constexpr std::size_t kPictureBudget = 24u << 20;
    // A picture already rasterised at one size that is asked for at another may be in a scale animation:
    // it is sampled from a nearby size until the new size has held for a few frames.
    std::unordered_set<std::string> has_exact;  // pictures with an exact-size raster
    struct Pending {
        std::size_t hash = 0;
        long first = 0, last = -10;
    };
    // Exact sizes asked for and not yet rasterised, by hash of their key in a fixed table: a scale
    // animation asks for a new size every frame, and that must not allocate. A collision only delays a
    // raster.
    std::array<Pending, 256> pending{};
    static constexpr long kSteadyFrames = 20;
    std::unordered_map<std::string, bool> opaque;  // by picture, once rasterised
    std::unordered_map<std::string, Tex> textures;
    std::unordered_map<std::string, Tex> text_textures;  // separate: labels that change churn through it
    // Pictures that arrive as pixels: one texture per stream (on the software renderer only the
    // premultiplied pixels the sampler reads), uploaded when its serial moves on.
    struct Stream {
        Tex tex;
        PixelStream* owner = nullptr;  // alive while the entry is: its end erases the entry
        std::uint64_t serial = 0;
        bool uploaded = false;
        std::vector<std::uint32_t> argb;
    };
    std::unordered_map<std::uint64_t, Stream> streams;
    static constexpr long kStreamIdleFrames = 3;

    // The stream's texture holding the image's pixels now; nullptr when it cannot be made.
    Stream* PixelTexture(const PixelImage& image) {
        const std::uint64_t id = image.stream->Id();
        Stream& st = streams[id];
        st.tex.last_used = frame;
        if (!st.owner || st.tex.w != image.width || st.tex.h != image.height) {
            st.tex.Release();
            if (software) {
                st.tex.source =
                    SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_ARGB8888);
            } else {
                st.tex.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
                if (st.tex.texture) SDL_SetTextureBlendMode(st.tex.texture, SDL_BLENDMODE_BLEND);
            }
            if (!st.tex.texture && !st.tex.source) {
                if (st.owner) st.owner->Released();
                streams.erase(id);
                return nullptr;
            }
            st.tex.w = image.width;
            st.tex.h = image.height;
            st.uploaded = false;
            if (st.owner != image.stream) {
                st.owner = image.stream;
                image.stream->Attach([alive = std::weak_ptr<bool>(alive), this, id] {
                    if (auto a = alive.lock(); a && *a) DropStream(id, false);
                });
            }
        }
        if (!st.uploaded || st.serial != image.serial) {
            // Straight ARGB for a texture, premultiplied for the sampler.
            st.argb.resize(static_cast<std::size_t>(image.width) * image.height);
            const std::uint8_t* p = image.rgba;
            for (std::uint32_t& px : st.argb) {
                px = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
                p += 4;
            }
            if (st.tex.texture) SDL_UpdateTexture(st.tex.texture, nullptr, st.argb.data(), image.width * 4);
            if (SDL_Surface* src = st.tex.source) {
                for (int y = 0; y < image.height; ++y)
                    std::memcpy(static_cast<std::uint8_t*>(src->pixels) + y * src->pitch,
                                st.argb.data() + static_cast<std::size_t>(y) * image.width, image.width * 4);
                Premultiply(static_cast<std::uint32_t*>(src->pixels), src->w, src->h, src->pitch / 4);
            }
            st.serial = image.serial;
            st.uploaded = true;
        }
        return &st;
    }

    // Frees a stream's texture; tell_owner when the renderer drops it itself (not asked by its owner).
    void DropStream(std::uint64_t id, bool tell_owner) {
        auto it = streams.find(id);
        if (it == streams.end()) return;
        it->second.tex.Release();
        if (tell_owner && it->second.owner) it->second.owner->Released();
        streams.erase(it);
    }
    std::unordered_map<std::string, std::string> svg_sources;  // file bytes, or "" when missing
    // Open faces by file, index and pixel size. A face costs from a few hundred kilobytes (Latin) to
    // megabytes (CJK) for every size it is open at, so sizes not drawn for a while are closed.
    struct OpenFont {
        TTF_Font* font = nullptr;  // nullptr: the file could not be opened
        long last_used = 0;
    };
    std::unordered_map<std::string, OpenFont> font_cache;
    static constexpr long kFontIdleFrames = 60;
    static constexpr std::size_t kMaxOpenFonts = 24;
    // Line metrics by face and size, kept after the face is closed: line heights take the Thai face's
    // into account, and it need not stay open for that.
    struct LineMetrics {
        int ascent = 0, line_skip = 0;
    };
    std::unordered_map<std::string, LineMetrics> line_metrics;
    std::vector<SDL_Rect> clips;
    std::string key;   // reused for cache keys so steady frames allocate nothing
    std::string base;  // the picture's part of its keys
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    std::unique_ptr<GlyphAtlas> atlas;
    std::unique_ptr<RasterStore> prepared;
    std::unordered_map<std::string, int> fitted_px;  // shrink-to-fit results by text, size and width
    struct PlacedGlyph {
        const GlyphAtlas::Glyph* glyph;
        int x, line;
    };
    std::vector<PlacedGlyph> placed;
    std::vector<int> line_widths;

    // Downloaded pictures free their textures themselves; once this context is gone the renderer has.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    ~Impl() {
        *alive = false;
        for (auto* map : {&textures, &text_textures})
            for (auto& [k, t] : *map) t.Release();
        for (auto& [k, st] : streams) {
            st.tex.Release();
            if (st.owner) st.owner->Released();
        }
        if (scratch) SDL_DestroyTexture(scratch);
        for (auto& [k, f] : font_cache)
            if (f.font) TTF_CloseFont(f.font);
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

    SDL_Surface* RasteriseSurface(const std::string& what, const std::string& svg, int w, int h) {
        if (SDL_Surface* ready = prepared->Load(svg, w, h)) return ready;
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
        SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!s) {
            Log::Warn("render", "cannot rasterise " + what + ": " + IMG_GetError());
            return nullptr;
        }
        if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            s = argb;
        }
        prepared->Save(svg, w, h, s);
        return s;
    }

    static bool Opaque(const SDL_Surface* s) {
        for (int y = 0; y < s->h; ++y) {
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if ((row[x] >> 24) != 0xFF) return false;
        }
        return true;
    }

    // The largest rectangle of one opaque colour around the picture's centre that spans a row and a column
    // through it (the inside of a panel, a button, a disc); empty when it would be too small to pay.
    static SDL_Rect UniformInside(const SDL_Surface* s, Uint32* argb) {
        constexpr long kMinArea = 16384;
        const int w = s->w, h = s->h, cx = w / 2, cy = h / 2;
        if (static_cast<long>(w) * h < kMinArea) return {};
        auto row = [&](int y) {
            return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        };
        const Uint32 c = row(cy)[cx];
        if ((c >> 24) != 0xFF) return {};
        // Rows above and below the centre whose pixel on the centre column has the colour, each with the
        // run of that colour through the centre column, narrowed by the runs of the rows nearer the centre.
        struct Span {
            int l, r;
        };
        std::vector<Span> up, down;  // up[k]: rows cy..cy-k; down[k]: rows cy..cy+k
        auto run = [&](int y, Span within) -> Span {
            const Uint32* p = row(y);
            int l = cx, r = cx;
            while (l > within.l && p[l - 1] == c) --l;
            while (r < within.r && p[r + 1] == c) ++r;
            return {l, r};
        };
        for (int y = cy; y >= 0 && row(y)[cx] == c; --y)
            up.push_back(run(y, up.empty() ? Span{0, w - 1} : up.back()));
        for (int y = cy; y < h && row(y)[cx] == c; ++y)
            down.push_back(run(y, down.empty() ? Span{0, w - 1} : down.back()));
        long best = 0;
        SDL_Rect rect{};
        for (std::size_t i = 0; i < up.size(); ++i) {
            if (static_cast<long>(up[i].r - up[i].l + 1) * static_cast<long>(i + down.size()) <= best)
                continue;
            for (std::size_t j = 0; j < down.size(); ++j) {
                const int l = std::max(up[i].l, down[j].l), r = std::min(up[i].r, down[j].r);
                const long area = static_cast<long>(r - l + 1) * static_cast<long>(i + j + 1);
                if (area > best) {
                    best = area;
                    rect = {l, cy - static_cast<int>(i), r - l + 1, static_cast<int>(i + j + 1)};
                }
            }
        }
        if (best < kMinArea) return {};
        *argb = c;
        return rect;
    }

    // A texture (or, for the sampler, premultiplied pixels) of the picture at w x h, flipped as asked.
    Tex Rasterise(const std::string& what, const std::string& svg, int w, int h, bool as_source = false,
                  bool flip_x = false, bool flip_y = false) {
        Tex t;
        SDL_Surface* s = svg.empty() ? nullptr : RasteriseSurface(what, svg, w, h);
        if (!s) return t;
        if (flip_x || flip_y) Flip(s, flip_x, flip_y);
        t.w = s->w;
        t.h = s->h;
        t.opaque = Opaque(s);
        t.bytes = static_cast<std::size_t>(s->w) * s->h * 4;
        if (!t.opaque && !as_source) t.inner = UniformInside(s, &t.inner_argb);
        if (as_source) {
            Premultiply(static_cast<std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4);
            t.source = s;
            return t;
        }
        if (t.opaque) {
            t.texture = SDL_CreateTexture(renderer, opaque_format, SDL_TEXTUREACCESS_STATIC, s->w, s->h);
            if (t.texture) SDL_UpdateTexture(t.texture, nullptr, s->pixels, s->pitch);
        } else {
            t.texture = SDL_CreateTextureFromSurface(renderer, s);
        }
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(s);
        return t;
    }

    static void Flip(SDL_Surface* s, bool flip_x, bool flip_y) {
        auto* px = static_cast<Uint32*>(s->pixels);
        const int pitch = s->pitch / 4;
        if (flip_x)
            for (int y = 0; y < s->h; ++y) std::reverse(px + y * pitch, px + y * pitch + s->w);
        if (flip_y)
            for (int y = 0; y < s->h / 2; ++y)
                std::swap_ranges(px + y * pitch, px + y * pitch + s->w, px + (s->h - 1 - y) * pitch);
    }

    // Keeps the pictures within their memory budget, dropping the least recently drawn first.
    void EvictPictures() {
        while (picture_bytes > kPictureBudget) {
            auto oldest = textures.end();
            for (auto it = textures.begin(); it != textures.end(); ++it)
                if (it->second.last_used < frame &&
                    (oldest == textures.end() || it->second.last_used < oldest->second.last_used))
                    oldest = it;
            if (oldest == textures.end()) return;
            picture_bytes -= oldest->second.bytes;
            oldest->second.Release();
            textures.erase(oldest);
        }
    }

    SDL_Rect ClipRect() const {
        if (!clips.empty()) return clips.back();
        return {0, 0, static_cast<int>(std::lround(kHalfW * 2 * scale)),
                static_cast<int>(std::lround(kHalfH * 2 * scale))};
    }

    // Where a node rectangle lands in pixels: its bounding box, and whether it stays an upright rectangle.
    struct Placement {
        float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
        bool upright = false, flip_x = false, flip_y = false;
    };
    Placement Place(const Affine& world, Vec2 min, Vec2 size) const {
        Placement p;
        p.min_x = p.min_y = 1e30f;
        p.max_x = p.max_y = -1e30f;
        for (Vec2 c : {min, Vec2{min.x + size.x, min.y}, Vec2{min.x, min.y + size.y},
                       Vec2{min.x + size.x, min.y + size.y}}) {
            const SDL_FPoint q = ToPixels(world, c);
            p.min_x = std::min(p.min_x, q.x);
            p.min_y = std::min(p.min_y, q.y);
            p.max_x = std::max(p.max_x, q.x);
            p.max_y = std::max(p.max_y, q.y);
        }
        p.upright = std::fabs(world.b) < 1e-4f && std::fabs(world.c) < 1e-4f;
        p.flip_x = world.a < 0;
        p.flip_y = world.d < 0;
        return p;
    }

    static SDL_Color ToColor(const Color& c) {
        return {static_cast<Uint8>(std::lround(std::clamp(c.r, 0.f, 1.f) * 255)),
                static_cast<Uint8>(std::lround(std::clamp(c.g, 0.f, 1.f) * 255)),
                static_cast<Uint8>(std::lround(std::clamp(c.b, 0.f, 1.f) * 255)),
                static_cast<Uint8>(std::lround(std::clamp(c.a, 0.f, 1.f) * 255))};
    }

    // A rectangle of one colour, tiled from a strip of that colour: the software renderer copies rows
    // several times faster than it fills a rectangle narrower than the canvas. A translucent one (a dim)
    // copies a strip without an alpha channel at the fill's alpha, which it blends about three times
    // faster than per-pixel alpha and several times faster than a blended fill.
    void FillRect(const SDL_Rect& r, SDL_Color c) {
        if (!software) {
            SDL_SetRenderDrawBlendMode(renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            ForVisiblePieces(r, [&](const SDL_Rect& piece) { SDL_RenderFillRect(renderer, &piece); });
            return;
        }
        constexpr int kStripW = 640, kStripH = 64;
        const bool opaque_fill = c.a == 255;
        key.assign(opaque_fill ? "fill:" : "dim:");
        for (Uint8 v : {c.r, c.g, c.b}) key.append(std::to_string(v)).push_back(',');
        Tex* strip = Cached(textures, [&] {
            Tex t;
            t.texture =
                SDL_CreateTexture(renderer, opaque_fill ? opaque_format : Uint32{SDL_PIXELFORMAT_RGB888},
                                  SDL_TEXTUREACCESS_STATIC, kStripW, kStripH);
            if (!t.texture) return t;
            const Uint32 px = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
            std::vector<Uint32> pixels(static_cast<std::size_t>(kStripW) * kStripH, px);
            SDL_UpdateTexture(t.texture, nullptr, pixels.data(), kStripW * 4);
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            t.w = kStripW;
            t.h = kStripH;
            t.opaque = opaque_fill;
            t.bytes = pixels.size() * 4;
            picture_bytes += t.bytes;
            return t;
        });
        if (!strip) return;
        const SDL_Rect clip = ClipRect();
        SDL_Rect visible;
        if (!SDL_IntersectRect(&r, &clip, &visible)) return;
        const Color alpha{1, 1, 1, c.a / 255.0f};
        for (int y = visible.y; y < visible.y + visible.h; y += kStripH)
            for (int x = visible.x; x < visible.x + visible.w; x += kStripW) {
                const SDL_Rect src{0, 0, std::min(kStripW, visible.x + visible.w - x),
                                   std::min(kStripH, visible.y + visible.h - y)};
                Blit(*strip, src, SDL_Rect{x, y, src.w, src.h}, alpha);
            }
    }

    // The texture to copy t with under this modulation: t's own, or its modulated twin once t has been
    // drawn both ways.
    SDL_Texture* ForModulation(const Tex& t, bool modulated) {
        Tex& m = const_cast<Tex&>(t);
        const int state = modulated ? 1 : 0;
        if (m.last_modulation < 0) m.last_modulation = state;
        if (!modulated) return m.texture;
        if (!m.modulated && m.last_modulation != state) m.modulated = CopyTexture(m.texture, m.w, m.h);
        return m.modulated ? m.modulated : m.texture;
    }

    // An exact copy of a texture, made by drawing it into a new target (the current target and clip
    // come back afterwards); nullptr when the renderer cannot.
    SDL_Texture* CopyTexture(SDL_Texture* from, int w, int h) {
        if (!software) return nullptr;  // only the software renderer pays for a switch
        SDL_Texture* copy =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!copy) return nullptr;
        SDL_Texture* target = SDL_GetRenderTarget(renderer);
        Uint8 r, g, b, a;
        SDL_BlendMode mode;
        SDL_GetTextureColorMod(from, &r, &g, &b);
        SDL_GetTextureAlphaMod(from, &a);
        SDL_GetTextureBlendMode(from, &mode);
        SDL_SetTextureColorMod(from, 255, 255, 255);
        SDL_SetTextureAlphaMod(from, 255);
        SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
        const bool ok =
            SDL_SetRenderTarget(renderer, copy) == 0 && SDL_RenderCopy(renderer, from, nullptr, nullptr) == 0;
        SDL_SetRenderTarget(renderer, target);
        SDL_RenderSetClipRect(renderer, clips.empty() ? nullptr : &clips.back());
        SDL_SetTextureColorMod(from, r, g, b);
        SDL_SetTextureAlphaMod(from, a);
        SDL_SetTextureBlendMode(from, mode);
        if (!ok) {
            SDL_DestroyTexture(copy);
            return nullptr;
        }
        return copy;
    }

    // An unscaled copy of (part of) a texture: the software renderer's fast path.
    void Blit(const Tex& t, const SDL_Rect& src, const SDL_Rect& dst, const Color& tint) {
        const SDL_Color c = ToColor(tint);
        SDL_Texture* tex = ForModulation(t, (c.r & c.g & c.b) != 255 || c.a != 255);
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_SetTextureBlendMode(tex, t.opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        ForVisiblePieces(dst, [&](const SDL_Rect& piece) {
            const SDL_Rect from{src.x + piece.x - dst.x, src.y + piece.y - dst.y, piece.w, piece.h};
            SDL_RenderCopy(renderer, tex, &from, &piece);
        });
    }

    // Calls fn with the parts of r that are on screen and not under the occluder (up to four bands).
    template <typename Fn>
    void ForVisiblePieces(const SDL_Rect& r, Fn&& fn) const {
        const SDL_Rect clip = ClipRect();
        SDL_Rect v;
        if (!SDL_IntersectRect(&r, &clip, &v)) return;
        SDL_Rect o;
        if (occluder.w <= 0 || !SDL_IntersectRect(&v, &occluder, &o)) {
            fn(v);
            return;
        }
        auto emit = [&](int x, int y, int w, int h) {
            if (w > 0 && h > 0) fn(SDL_Rect{x, y, w, h});
        };
        emit(v.x, v.y, v.w, o.y - v.y);                      // above
        emit(v.x, o.y + o.h, v.w, v.y + v.h - (o.y + o.h));  // below
        emit(v.x, o.y, o.x - v.x, o.h);                      // left
        emit(o.x + o.w, o.y, v.x + v.w - (o.x + o.w), o.h);  // right
    }

    // A picture at exactly the pixels it covers, as a partial fill asks.
    void BlitFilled(const Tex& t, int x, int y, Color tint, FillMethod fill, float amount) {
        const float a = std::clamp(amount, 0.0f, 1.0f);
        SDL_Rect src{0, 0, t.w, t.h};
        if (fill == FillMethod::Horizontal) src.w = static_cast<int>(std::lround(t.w * a));
        if (fill == FillMethod::Vertical) {
            src.h = static_cast<int>(std::lround(t.h * a));
            src.y = t.h - src.h;
        }
        if (src.w <= 0 || src.h <= 0) return;
        const SDL_Color c = ToColor(tint);
        if (t.inner.w > 0 && fill == FillMethod::None && (c.r & c.g & c.b & c.a) == 255) {
            const SDL_Rect& in = t.inner;
            FillRect(SDL_Rect{x + in.x, y + in.y, in.w, in.h},
                     SDL_Color{static_cast<Uint8>(t.inner_argb >> 16), static_cast<Uint8>(t.inner_argb >> 8),
                               static_cast<Uint8>(t.inner_argb), 255});
            const int below = in.y + in.h, right = in.x + in.w;
            for (const SDL_Rect& band :
                 {SDL_Rect{0, 0, t.w, in.y}, SDL_Rect{0, below, t.w, t.h - below},
                  SDL_Rect{0, in.y, in.x, in.h}, SDL_Rect{right, in.y, t.w - right, in.h}})
                if (band.w > 0 && band.h > 0)
                    Blit(t, band, SDL_Rect{x + band.x, y + band.y, band.w, band.h}, tint);
            return;
        }
        Blit(t, src, SDL_Rect{x, y + src.y, src.w, src.h}, tint);
    }

    // Sampled pictures go through the scratch in bands of this many rows, so it stays small.
    static constexpr int kBandRows = 64;

    // Calls fn with each band of r, top to bottom.
    template <typename Fn>
    static void ForBands(const SDL_Rect& r, Fn&& fn) {
        for (int y = r.y; y < r.y + r.h; y += kBandRows)
            fn(SDL_Rect{r.x, y, r.w, std::min(kBandRows, r.y + r.h - y)});
    }

    // Makes the scratch texture and buffer hold at least w x h (one band); they grow to the widest band.
    bool GrowScratch(int w, int h) {
        if (scratch && w <= scratch_w && h <= scratch_h) return true;
        if (scratch) SDL_DestroyTexture(scratch);
        scratch_w = std::max(w, scratch_w);
        scratch_h = std::max(h, scratch_h);
        scratch = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    scratch_w, scratch_h);
        if (!scratch) return false;
        SDL_SetTextureBlendMode(scratch, SDL_BLENDMODE_BLEND);
        scratch_pixels.resize(static_cast<std::size_t>(scratch_w) * scratch_h);
        return true;
    }

    // A turned, flipped or scaling picture: sampled with bilinear filtering into the scratch texture and
    // copied from there unscaled.
    // Fills out (r.w x r.h pixels) with the picture t, through world, over the pixel rectangle r.
    bool SampleInto(const Tex& t, const Affine& world, Vec2 min, Vec2 size, Color tint, FillMethod fill,
                    float amount, const SDL_Rect& r, std::uint32_t* out, ColumnSpan* inked = nullptr) const {
        // Pixel -> canvas -> node -> texel, linear in the pixel coordinates.
        const Affine inv = world.Inverse();
        auto texel = [&](float px, float py) {
            const Vec2 l = inv.Apply({px / scale - kHalfW, kHalfH - py / scale});
            return Vec2{(l.x - min.x) / size.x * t.w, (min.y + size.y - l.y) / size.y * t.h};
        };
        const Vec2 o = texel(0, 0), dx = texel(1, 0), dy = texel(0, 1);
        const InverseMap map{dx.x - o.x, dy.x - o.x, o.x, dx.y - o.y, dy.y - o.y, o.y};
        const float a = std::clamp(amount, 0.0f, 1.0f);
        int u_end = t.w, v_begin = 0;
        if (fill == FillMethod::Horizontal) u_end = static_cast<int>(std::lround(t.w * a));
        if (fill == FillMethod::Vertical) v_begin = t.h - static_cast<int>(std::lround(t.h * a));
        const SDL_Color c = ToColor(tint);
        const std::uint8_t tint8[4] = {c.r, c.g, c.b, c.a};
        const SourceImage src{static_cast<const std::uint32_t*>(t.source->pixels), t.w, t.h,
                              t.source->pitch / 4};
        return SampleAffine(src, map, 0, u_end, v_begin, t.h, PixelRect{r.x, r.y, r.w, r.h}, tint8, out, inked);
    }

    // A turned, flipped or scaling picture: sampled with bilinear filtering into the scratch texture and
    // copied from there unscaled.
    void Sample(const Tex& t, const Affine& world, Vec2 min, Vec2 size, const Placement& p, Color tint,
                FillMethod fill, float amount) {
        const SDL_Rect area = PixelArea(p);
        const SDL_Rect clip = ClipRect();
        SDL_Rect visible;
        if (!SDL_IntersectRect(&area, &clip, &visible)) return;
        ForVisiblePieces(visible, [&](const SDL_Rect& piece) {
            ForBands(piece, [&](const SDL_Rect& band) {
                if (!GrowScratch(band.w, band.h)) return;
                ColumnSpan inked;
                if (!SampleInto(t, world, min, size, tint, fill, amount, band, scratch_pixels.data(), &inked))
                    return;
                // Only the columns with ink are uploaded and blended: a turned picture's corners and the
                // clear parts of its bounding box cost nothing.
                const SDL_Rect at{0, 0, inked.end - inked.begin, band.h};
                SDL_UpdateTexture(scratch, &at, scratch_pixels.data() + inked.begin, band.w * 4);
                const SDL_Rect to{band.x + inked.begin, band.y, at.w, band.h};
                SDL_RenderCopy(renderer, scratch, &at, &to);
            });
        });
    }

    static SDL_Rect PixelArea(const Placement& p) {
        SDL_Rect area{static_cast<int>(std::floor(p.min_x)), static_cast<int>(std::floor(p.min_y)), 0, 0};
        area.w = static_cast<int>(std::ceil(p.max_x)) - area.x;
        area.h = static_cast<int>(std::ceil(p.max_y)) - area.y;
        return area;
    }

    // A big picture turning slowly (the splash's sun rays) is sampled once per tenth of a degree and kept
    // as a texture. Only a look asked for in two frames running is kept: one turning every frame (the
    // fever's rays) would make a big texture a frame, never drawn again, that pushes the screen's other
    // pictures out of the cache.
    struct KeptSamples {
        int misses = 0;  // looks in a row not found kept; after a few the prepared rasters are not asked
        std::size_t last_hash = 0;
        long last_frame = -10;
    };
    static constexpr int kPreparedTries = 4;
    std::unordered_map<std::string, KeptSamples> kept;
    static constexpr float kKeepArea = 150000;  // pixels

    // A kept sample comes from the prepared rasters when the build made it (the splash's first frames
    // turn the burst at known angles), else from the source picture, which source() makes only then.
    template <typename Source, typename SvgText>
    bool SampleKept(Source&& source, SvgText&& svg_text, const std::string& base, const Affine& world,
                    Vec2 min, Vec2 size, const Placement& p, Color tint, FillMethod fill, float amount) {
        SDL_Rect area = PixelArea(p);
        if (static_cast<float>(area.w) * static_cast<float>(area.h) < kKeepArea) return false;
        const SDL_Rect canvas{0, 0, static_cast<int>(std::lround(kHalfW * 2 * scale)),
                              static_cast<int>(std::lround(kHalfH * 2 * scale))};
        SDL_Rect visible;
        if (!SDL_IntersectRect(&area, &canvas, &visible)) return true;
        KeptSamples& k = kept[base];
        const Vec2 sc = world.Scale();
        const float angle = std::atan2(world.c, world.a) * 57.29578f;
        const SDL_Color c = ToColor(tint);
        key.assign(base).push_back('%');
        for (long v :
             {std::lround(angle * 10), std::lround(sc.x * 500), std::lround(sc.y * 500),
              static_cast<long>(world.a * world.d - world.b * world.c < 0), static_cast<long>(visible.x),
              static_cast<long>(visible.y), static_cast<long>(visible.w), static_cast<long>(visible.h),
              static_cast<long>(fill), std::lround(amount * 1000), static_cast<long>(c.r),
              static_cast<long>(c.g), static_cast<long>(c.b), static_cast<long>(c.a)})
            key.append(std::to_string(v)).push_back(',');
        auto it = textures.find(key);
        if (it == textures.end()) {
            const std::size_t hash = std::hash<std::string>{}(key);
            const bool seen_just_before = k.last_hash == hash && k.last_frame == frame - 1;
            if (k.last_frame != frame) {
                k.last_hash = hash;
                k.last_frame = frame;
            }
            Tex made;
            std::string prepared_name;
            if (k.misses < kPreparedTries || prepared->Writing()) {
                ++k.misses;
                prepared_name = svg_text();
                prepared_name.append("\n").append(key);
                if (SDL_Surface* ready = prepared->Load(prepared_name, visible.w, visible.h)) {
                    if (ready->w == visible.w && ready->h == visible.h)
                        made = KeptTexture(ready->pixels, ready->pitch, visible);
                    SDL_FreeSurface(ready);
                }
            }
            if (!made.texture && !seen_just_before && !prepared->Writing()) return false;
            const std::string kept_key = key;
            if (!made.texture) {
                const Tex* t = source();
                if (!t) return true;
                if (!GrowScratch(visible.w, std::min(visible.h, kBandRows))) return false;
                made = KeptTexture(nullptr, 0, visible);
                std::vector<std::uint32_t> whole;  // for the prepared rasters, when the build makes them
                if (prepared->Writing()) whole.resize(static_cast<std::size_t>(visible.w) * visible.h);
                bool any = false;
                ForBands(visible, [&](const SDL_Rect& band) {
                    const auto n = static_cast<std::ptrdiff_t>(band.w) * band.h;
                    if (SampleInto(*t, world, min, size, tint, fill, amount, band, scratch_pixels.data()))
                        any = true;
                    else
                        std::fill(scratch_pixels.begin(), scratch_pixels.begin() + n, 0u);
                    const SDL_Rect at{0, band.y - visible.y, band.w, band.h};
                    if (made.texture) SDL_UpdateTexture(made.texture, &at, scratch_pixels.data(), band.w * 4);
                    if (!whole.empty())
                        std::copy(scratch_pixels.begin(), scratch_pixels.begin() + n,
                                  whole.begin() + static_cast<std::ptrdiff_t>(at.y) * visible.w);
                });
                if (!any) {
                    made.Release();
                    made = Tex{};
                } else if (!whole.empty()) {
                    if (SDL_Surface* view =
                            SDL_CreateRGBSurfaceWithFormatFrom(whole.data(), visible.w, visible.h, 32,
                                                               visible.w * 4, SDL_PIXELFORMAT_ARGB8888)) {
                        prepared->Save(prepared_name, visible.w, visible.h, view);
                        SDL_FreeSurface(view);
                    }
                }
            }
            made.last_used = frame;
            picture_bytes += made.bytes;
            it = textures.emplace(kept_key, made).first;
            EvictPictures();
            it = textures.find(kept_key);
            if (it == textures.end()) return true;
        } else {
            k.misses = 0;
        }
        it->second.last_used = frame;
        if (it->second.texture)
            Blit(it->second, SDL_Rect{0, 0, it->second.w, it->second.h}, visible, Color{1, 1, 1, 1});
        return true;
    }

    Tex KeptTexture(const void* pixels, int pitch, const SDL_Rect& visible) {
        Tex made;
        made.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                         visible.w, visible.h);
        if (made.texture) {
            if (pixels) SDL_UpdateTexture(made.texture, nullptr, pixels, pitch);
            SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
        }
        made.w = visible.w;
        made.h = visible.h;
        made.bytes = static_cast<std::size_t>(visible.w) * visible.h * 4;
        return made;
    }

    // True once the exact size under `key` has been asked for in each of the last few frames.
    bool Steady() {
        const std::size_t hash = std::hash<std::string>{}(key);
        Pending& p = pending[hash % pending.size()];
        if (p.hash != hash) {
            // Another size still asked for holds the slot: taking it would restart both every frame, and
            // neither would ever get its raster.
            if (p.last >= frame - 1) return false;
            p.hash = hash;
            p.first = frame;
        } else if (p.last < frame - 1) {
            p.first = frame;
        }
        p.last = frame;
        return frame - p.first >= kSteadyFrames;
    }

    // Draws a picture identified by `base` whose SVG make_svg(w, h) returns.
    template <typename MakeSvg>
    void DrawPicture(const std::string& base, const std::string& what, MakeSvg&& make_svg,
                     const Affine& world, Vec2 rect_min, Vec2 size, Color tint, FillMethod fill,
                     float fill_amount, long* rasterised) {
        const Placement p = Place(world, rect_min, size);
        const SDL_Rect clip = ClipRect();
        if (p.max_x <= clip.x || p.max_y <= clip.y || p.min_x >= clip.x + clip.w ||
            p.min_y >= clip.y + clip.h)
            return;  // nothing of it on screen
        if (occluder.w > 0 && p.min_x >= occluder.x && p.min_y >= occluder.y &&
            p.max_x <= occluder.x + occluder.w && p.max_y <= occluder.y + occluder.h)
            return;  // hidden by an opaque picture drawn later
        auto cached = [&](char kind, int w, int h, bool as_source, bool fx, bool fy) -> Tex* {
            key.assign(base).push_back(kind);
            key.append(std::to_string(w)).append("x").append(std::to_string(h));
            if (fx) key.append("fx");
            if (fy) key.append("fy");
            Tex* t = Cached(textures, [&] {
                ++*rasterised;
                Tex made = Rasterise(what, make_svg(w, h), w, h, as_source, fx, fy);
                picture_bytes += made.bytes;
                if (made.bytes) opaque[base] = made.opaque;
                return made;
            });
            EvictPictures();
            return t;
        };
        const Vec2 s = world.Scale();
        const int qw = Quantise(size.x * s.x * scale), qh = Quantise(size.y * s.y * scale);
        if (reference || fill == FillMethod::Radial) {
            if (Tex* t = cached('@', qw, qh, false, false, false))
                Filled(t->texture, world, rect_min, size, tint, fill, fill_amount);
            return;
        }
        if (p.upright) {
            // The size comes from the extent alone, so copies at different sub-pixel positions share a
            // raster.
            const int x = static_cast<int>(std::lround(p.min_x)), y = static_cast<int>(std::lround(p.min_y));
            const int w = static_cast<int>(std::lround(p.max_x - p.min_x)),
                      h = static_cast<int>(std::lround(p.max_y - p.min_y));
            if (w <= 0 || h <= 0) return;
            key.assign(base).push_back('=');
            key.append(std::to_string(w)).append("x").append(std::to_string(h));
            if (p.flip_x) key.append("fx");
            if (p.flip_y) key.append("fy");
            if (textures.count(key) > 0 || !software || !has_exact.count(base) || Steady()) {
                if (Tex* t = cached('=', w, h, false, p.flip_x, p.flip_y)) {
                    has_exact.insert(base);
                    BlitFilled(*t, x, y, tint, fill, fill_amount);
                }
                return;
            }
        }
        if (!software) {
            if (Tex* t = cached('@', qw, qh, false, false, false))
                Filled(t->texture, world, rect_min, size, tint, fill, fill_amount);
            return;
        }
        auto source = [&] { return cached('~', qw, qh, true, false, false); };
        if (!SampleKept(
                source, [&]() -> decltype(auto) { return make_svg(qw, qh); }, base, world, rect_min, size, p,
                tint, fill, fill_amount))
            if (Tex* t = source()) Sample(*t, world, rect_min, size, p, tint, fill, fill_amount);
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
        return it->second.texture || it->second.source ? &it->second : nullptr;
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
    void FontKey(const std::string& file, long index, int px) {
        key.assign(file).append("#").append(std::to_string(index)).append("@").append(std::to_string(px));
    }

    TTF_Font* Font(const std::string& file, long index, int px) {
        if (file.empty()) return nullptr;
        FontKey(file, index, px);
        auto it = font_cache.find(key);
        if (it == font_cache.end()) {
            TTF_Font* f = TTF_OpenFontIndex(file.c_str(), px, index);
            if (!f) Log::Error("render", "cannot open font " + file + ": " + TTF_GetError());
            it = font_cache.emplace(key, OpenFont{f, frame}).first;
        }
        it->second.last_used = frame;
        return it->second.font;
    }

    // Closes the faces not used for a while, and the least recently used beyond the most kept open.
    // Only between frames: a text's layout holds its faces while it is drawn.
    void CloseIdleFonts() {
        std::size_t open = font_cache.size();
        for (auto it = font_cache.begin(); it != font_cache.end();) {
            if (frame - it->second.last_used > kFontIdleFrames) {
                CloseFont(it->second.font);
                it = font_cache.erase(it);
                --open;
            } else {
                ++it;
            }
        }
        while (open > kMaxOpenFonts) {
            auto oldest = font_cache.end();
            for (auto it = font_cache.begin(); it != font_cache.end(); ++it)
                if (it->second.last_used < frame - 1 &&
                    (oldest == font_cache.end() || it->second.last_used < oldest->second.last_used))
                    oldest = it;
            if (oldest == font_cache.end()) return;
            CloseFont(oldest->second.font);
            font_cache.erase(oldest);
            --open;
        }
    }

    void CloseFont(TTF_Font* f) {
        if (!f) return;
        atlas->Forget(f);
        TTF_CloseFont(f);
    }

    const LineMetrics& Metrics(const std::string& file, long index, int px) {
        static const LineMetrics none;
        if (file.empty()) return none;
        FontKey(file, index, px);
        auto it = line_metrics.find(key);
        if (it != line_metrics.end()) return it->second;
        const std::string k = key;
        LineMetrics m;
        if (TTF_Font* f = Font(file, index, px)) m = {TTF_FontAscent(f), TTF_FontLineSkip(f)};
        return line_metrics[k] = m;
    }

    const std::string& FaceFile(int face, bool bold) const {
        switch (face) {
            case 0:
                return bold ? fonts.latin_bold : fonts.latin_regular;
            case 1:
                return bold ? fonts.thai_bold : fonts.thai_regular;
            default:
                return bold ? fonts.cjk_bold : fonts.cjk_regular;
        }
    }

    // The fallback chain Latin, Thai, CJK at one size; a face opens only when a character asks for it.
    struct FaceChain {
        Impl& im;
        bool bold;
        long cjk_index;
        int px;
        TTF_Font* face[3] = {nullptr, nullptr, nullptr};
        bool opened[3] = {false, false, false};
        TTF_Font* Get(int k) {
            if (!opened[k]) {
                opened[k] = true;
                face[k] = im.Font(im.FaceFile(k, bold), k == 2 ? cjk_index : 0, px);
            }
            return face[k];
        }
        // The face that draws cp: CJK letters and punctuation take the CJK face first so regional forms
        // apply, everything else the first face that has it. nullptr when none has it.
        TTF_Font* For(std::uint32_t cp) {
            const int first = IsCjk(cp) ? 2 : 0;
            for (int k = first; k < 3; ++k)
                if (TTF_Font* f = Get(k); f && TTF_GlyphIsProvided32(f, cp)) return f;
            for (int k = 0; k < first; ++k)
                if (TTF_Font* f = Get(k); f && TTF_GlyphIsProvided32(f, cp)) return f;
            return nullptr;
        }
    };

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
        FaceChain chain{*this, style.bold, CjkIndex(lang), px};
        std::vector<Run> runs;
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t start = i;
            const std::uint32_t cp = NextCodePoint(s, i);
            TTF_Font* pick = chain.For(cp);
            if (!pick) pick = chain.Get(0) ? chain.Get(0) : chain.Get(2);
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

    // Lines are spaced by the bold faces' line skip whatever the weight.
    int LineHeight(const TextStyle&, int px) {
        const int h =
            std::max(Metrics(fonts.latin_bold, 0, px).line_skip, Metrics(fonts.thai_bold, 0, px).line_skip);
        return h > 0 ? h : px;
    }

    int Ascent(const TextStyle& style, int px) {
        return std::max(Metrics(FaceFile(0, style.bold), 0, px).ascent,
                        Metrics(FaceFile(1, style.bold), 0, px).ascent);
    }

    // Text without shaping needs or wrapping is laid out from atlas glyphs: no rendering, no allocation
    // once its glyphs were seen. False when the text needs the whole-string path.
    // Lays text out from atlas glyphs into `placed` and `line_widths`. False when it needs the
    // whole-string path (shaping, a glyph no face has, or the atlas was just cleared).
    bool PlaceGlyphs(const std::string& text, const TextStyle& style, int px, int outline_px,
                     const Color& color) {
        const SDL_Color rgb = ToColor(color);
        const std::string& lang = style.language.empty() ? language : style.language;
        TTF_Font* latin = Font(style.bold ? fonts.latin_bold : fonts.latin_regular, 0, px);
        if (!latin) return false;
        TTF_Font* cjk = nullptr;  // opened only for a text that needs it
        auto need_cjk = [&] {
            if (!cjk) cjk = Font(style.bold ? fonts.cjk_bold : fonts.cjk_regular, CjkIndex(lang), px);
            return cjk;
        };
        const int epoch = atlas->Epoch();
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
            if (IsCjk(cp) && need_cjk() && TTF_GlyphIsProvided32(cjk, cp))
                f = cjk;
            else if (TTF_GlyphIsProvided32(latin, cp))
                f = latin;
            else if (need_cjk() && TTF_GlyphIsProvided32(cjk, cp))
                f = cjk;
            else
                return false;
            if (prev && prev_font == f) pen += TTF_GetFontKerningSizeGlyphs32(f, prev, cp);
            const GlyphAtlas::Glyph& g = atlas->Get(f, cp, outline_px, rgb);
            if (atlas->Epoch() != epoch) return false;  // the atlas was just cleared; draw next frame
            if (g.ok && g.rect.w > 0) placed.push_back({&g, pen + g.offset_x, line});  // a space has no ink
            pen += g.advance;
            prev = cp;
            prev_font = f;
        }
        line_widths[line] = pen;
        return true;
    }

    // Width in pixels of a single-line text laid out from the atlas; -1 when it needs the whole-string path.
    int AtlasWidth(const std::string& text, const TextStyle& style, int px) {
        if (style.wrap || !atlas || !atlas->Texture() || !PlaceGlyphs(text, style, px, 0, style.color))
            return -1;
        int w = 0;
        for (int lw : line_widths) w = std::max(w, lw);
        return w;
    }

    // Text without shaping needs or wrapping is laid out from atlas glyphs: no rendering, no allocation
    // once its glyphs were seen. False when the text needs the whole-string path.
    bool DrawFromAtlas(const std::string& text, const TextStyle& style, const Affine& world, Vec2 rect_min,
                       Vec2 size, float alpha, int px, int outline_px, float px_per_unit) {
        if (style.wrap || !atlas || !atlas->Texture()) return false;
        TTF_Font* latin = Font(style.bold ? fonts.latin_bold : fonts.latin_regular, 0, px);
        if (!latin) return false;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 0 && outline_px == 0) continue;
            const Color c = pass == 0 ? style.outline_color : style.color;
            if (!PlaceGlyphs(text, style, px, pass == 0 ? outline_px : 0, c)) return false;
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
            // The glyphs carry their colour; only the alpha modulates.
            const SDL_Color vc{255, 255, 255,
                               static_cast<Uint8>(std::clamp(alpha * style.color.a, 0.0f, 1.0f) * 255)};
            const float inv_w = 1.0f / static_cast<float>(atlas->Width()),
                        inv_h = 1.0f / static_cast<float>(atlas->Height());
            // Upright text at its own pixel size is copied glyph by glyph, unscaled.
            const bool upright = std::fabs(world.b) < 1e-4f && std::fabs(world.c) < 1e-4f && world.a > 0 &&
                                 world.d > 0 && std::fabs(world.a - world.d) < 1e-4f;
            if (upright) {
                SDL_SetTextureColorMod(atlas->Texture(), 255, 255, 255);
                SDL_SetTextureAlphaMod(atlas->Texture(), vc.a);
            }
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
                if (upright) {
                    const SDL_FPoint at = ToPixels(world, {gx0, gy1});
                    const SDL_Rect dst{static_cast<int>(std::lround(at.x)),
                                       static_cast<int>(std::lround(at.y)), g.rect.w, g.rect.h};
                    SDL_RenderCopy(renderer, atlas->Texture(), &g.rect, &dst);
                    continue;
                }
                const float gx1 = gx0 + g.rect.w / px_per_unit, gy0 = gy1 - g.rect.h / px_per_unit;
                const float u0 = g.rect.x * inv_w, v0 = g.rect.y * inv_h, u1 = (g.rect.x + g.rect.w) * inv_w,
                            v1 = (g.rect.y + g.rect.h) * inv_h;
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
    // Pictures come and go in blocks of tens to thousands of kilobytes. A fixed mapping threshold keeps
    // each big block in its own mapping, handed back when freed; glibc's adaptive one would move them
    // into the heap after the first free, where they fragment and are never returned.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    if (!TTF_WasInit()) TTF_Init();
    impl_->renderer = renderer;
    impl_->fonts = std::move(fonts);
    impl_->scale = pixel_scale;
    impl_->textures.reserve(1024);
    impl_->atlas = std::make_unique<GlyphAtlas>(renderer);
    const char* write_dir = SDL_getenv("WOBBLE_PREPARE_RASTERS");
    impl_->prepared = std::make_unique<RasterStore>(Assets::Dir().empty() ? "" : Assets::Dir() + "/raster",
                                                    write_dir ? write_dir : "");
    impl_->verts.reserve(4096);
    impl_->indices.reserve(6144);
    impl_->placed.reserve(1024);
    SDL_RendererInfo info{};
    impl_->software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void SdlRenderContext::SetTargetFormat(std::uint32_t format) {
    // ARGB8888's pixels upload unchanged into a target format with the same layout and no alpha.
    impl_->opaque_format =
        format == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
}

void SdlRenderContext::SetReferenceDrawing(bool on) {
    impl_->reference = on;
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
                if (&map == &impl_->textures) impl_->picture_bytes -= it->second.bytes;
                it->second.Release();
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    };
    if (impl_->frame % 30 == 0) {
        sweep(impl_->text_textures, 30);
        impl_->CloseIdleFonts();
    }
    for (auto it = impl_->streams.begin(); it != impl_->streams.end();) {
        const auto id = it->first;
        const bool idle = impl_->frame - it->second.tex.last_used > Impl::kStreamIdleFrames;
        ++it;
        if (idle) impl_->DropStream(id, true);
    }
    if (impl_->frame % 300 == 0 && impl_->textures.size() > 256) sweep(impl_->textures, 600);
}

void SdlRenderContext::SetLanguage(const std::string& code) {
    impl_->language = code;
}

void SdlRenderContext::DrawSvg(const std::string& asset_path, const Affine& world, Vec2 rect_min, Vec2 size,
                               Color tint, FillMethod fill, float fill_amount) {
    if (size.x <= 0 || size.y <= 0) return;
    Impl& im = *impl_;
    im.base.assign("svg:").append(asset_path);
    im.DrawPicture(
        im.base, asset_path, [&](int, int) -> const std::string& { return im.SvgSource(asset_path); }, world,
        rect_min, size, tint, fill, fill_amount, &stats_.svg_rasterised);
    ++stats_.draws;
}

void SdlRenderContext::DrawPixels(const PixelImage& image, const Affine& world, Vec2 rect_min, Vec2 size,
                                  Vec2 uv_min, Vec2 uv_size, Color tint) {
    if (!image.rgba || !image.stream || image.width <= 0 || image.height <= 0 || size.x <= 0 || size.y <= 0 ||
        uv_size.x <= 0 || uv_size.y <= 0)
        return;
    Impl& im = *impl_;
    Impl::Stream* st = im.PixelTexture(image);
    if (!st) return;
    ++stats_.draws;
    if (!st->tex.source) {
        im.Quad(st->tex.texture, world, rect_min.x, rect_min.y, rect_min.x + size.x, rect_min.y + size.y,
                uv_min.x, uv_min.y, uv_min.x + uv_size.x, uv_min.y + uv_size.y, tint);
        return;
    }
    // The software renderer: the whole picture, bilinear, over a rectangle that puts the crop on the node's
    // rectangle, clipped to it.
    const Vec2 full{size.x / uv_size.x, size.y / uv_size.y};
    const Vec2 full_min{rect_min.x - uv_min.x * full.x, rect_min.y - (1 - uv_min.y - uv_size.y) * full.y};
    PushClip(world, rect_min, size);
    im.Sample(st->tex, world, full_min, full, im.Place(world, full_min, full), tint, FillMethod::None, 1);
    PopClip();
}

std::size_t SdlRenderContext::PixelStreams() const {
    return impl_->streams.size();
}

void SdlRenderContext::DrawShape(const ShapeStyle& shape_in, const Affine& world, Vec2 rect_min, Vec2 size,
                                 Color tint, FillMethod fill, float fill_amount) {
    if (size.x <= 0 || size.y <= 0) return;
    Impl& im = *impl_;
    // The tint's colour goes into the raster: a tinted copy is the software renderer's slowest kind.
    ShapeStyle shape = shape_in;
    for (Color* c : {&shape.fill, &shape.outline}) {
        c->r *= tint.r;
        c->g *= tint.g;
        c->b *= tint.b;
    }
    tint = Color{1, 1, 1, tint.a};
    // A plain rectangle (a dim, a flat panel) is a fill, not a picture.
    if (!im.reference && shape.radius < 0.5f && shape.outline_width <= 0 && fill == FillMethod::None &&
        std::fabs(world.b) < 1e-4f && std::fabs(world.c) < 1e-4f) {
        const Impl::Placement p = im.Place(world, rect_min, size);
        const int x = static_cast<int>(std::lround(p.min_x)), y = static_cast<int>(std::lround(p.min_y));
        const SDL_Rect r{x, y, static_cast<int>(std::lround(p.max_x)) - x,
                         static_cast<int>(std::lround(p.max_y)) - y};
        const SDL_Color c =
            Impl::ToColor(Color{shape.fill.r, shape.fill.g, shape.fill.b, shape.fill.a * tint.a});
        if (r.w <= 0 || r.h <= 0 || c.a == 0) return;
        im.FillRect(r, c);
        ++stats_.draws;
        return;
    }
    // The shape is drawn at the node's own proportions so corners stay round at any size.
    const int cw = static_cast<int>(std::lround(size.x)), ch = static_cast<int>(std::lround(size.y));
    im.base.assign("shape:")
        .append(std::to_string(cw))
        .append("x")
        .append(std::to_string(ch))
        .append(":")
        .append(std::to_string(static_cast<int>(shape.radius * 10)))
        .append(":")
        .append(std::to_string(static_cast<int>(shape.outline_width * 10)))
        .append(":");
    im.key.clear();
    im.AppendColor(shape.fill, true);
    im.AppendColor(shape.outline);
    im.base.append(im.key);
    im.DrawPicture(
        im.base, "a shape",
        [&](int w, int h) -> std::string {
            const float ow = shape.outline_width;
            const float r = std::min(shape.radius, std::min(size.x, size.y) / 2);
            char svg[768];
            std::snprintf(
                svg, sizeof svg,
                "<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d' viewBox='0 0 %.2f %.2f'>"
                "<rect x='%.2f' y='%.2f' width='%.2f' height='%.2f' rx='%.2f' fill='%s' fill-opacity='%.3f' "
                "%s/></svg>",
                w, h, size.x, size.y, ow / 2, ow / 2, std::max(0.0f, size.x - ow),
                std::max(0.0f, size.y - ow), std::max(0.0f, r - ow / 2), HexColor(shape.fill).c_str(),
                shape.fill.a,
                ow > 0
                    ? ("stroke='" + HexColor(shape.outline) + "' stroke-width='" + std::to_string(ow) + "'")
                          .c_str()
                    : "");
            return svg;
        },
        world, rect_min, size, tint, fill, fill_amount, &stats_.svg_rasterised);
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
        if (const int natural = im.AtlasWidth(text, style, px); natural >= 0) {
            if (natural > room && room > 0) px = std::max(4, px * room / natural);
        } else {
            im.key.assign(text)
                .append("|")
                .append(std::to_string(px))
                .append("|")
                .append(std::to_string(room));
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
    if (std::fabs(world.b) < 1e-4f && std::fabs(world.c) < 1e-4f && world.a > 0 && world.d > 0) {
        // Upright: copied unscaled at the nearest pixel.
        const SDL_FPoint at = im.ToPixels(world, {x0, y0 + h});
        im.Blit(
            *t, SDL_Rect{0, 0, t->w, t->h},
            SDL_Rect{static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)), t->w, t->h},
            Color{1, 1, 1, alpha * style.color.a});
        return;
    }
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
    Impl::FaceChain chain{im, style.bold, im.CjkIndex(lang), kPx};
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = NextCodePoint(text, i);
        // Controls, zero-width joiners and variation selectors draw nothing of their own.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0xFE00 && cp <= 0xFE0F))
            continue;
        if (!chain.For(cp)) return cp;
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

bool SdlRenderContext::IsOpaque(const std::string& asset_path) {
    Impl& im = *impl_;
    im.base.assign("svg:").append(asset_path);
    auto it = im.opaque.find(im.base);
    return it != im.opaque.end() && it->second;
}

void SdlRenderContext::SetOccluder(const Affine* world, Vec2 rect_min, Vec2 size) {
    Impl& im = *impl_;
    if (!world || im.reference) {
        im.occluder = SDL_Rect{0, 0, 0, 0};
        return;
    }
    const Impl::Placement p = im.Place(*world, rect_min, size);
    const int x0 = static_cast<int>(std::ceil(p.min_x)), y0 = static_cast<int>(std::ceil(p.min_y));
    im.occluder = SDL_Rect{x0, y0, static_cast<int>(std::floor(p.max_x)) - x0,
                           static_cast<int>(std::floor(p.max_y)) - y0};
}

}  // namespace wobble
