#include "platform/render/AffineSampler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace wobble {

namespace {

// 65536 * 255 / a, for turning premultiplied colour back to straight.
const std::array<std::uint32_t, 256>& Reciprocals() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (int a = 1; a < 256; ++a) t[a] = static_cast<std::uint32_t>((255u << 16) / a);
        return t;
    }();
    return table;
}

// Weighted sum of two premultiplied pixels, weight w (0..256) for b; all four channels at once.
inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t iw = 256 - w;
    const std::uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
    return rb | ag;
}

}  // namespace

void Premultiply(std::uint32_t* pixels, int w, int h, int pitch) {
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = pixels + static_cast<long>(y) * pitch;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x], a = p >> 24;
            if (a == 255) continue;
            const std::uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255,
                                b = (p & 0xFF) * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

bool SampleAffine(const SourceImage& src, const InverseMap& map, int u_begin, int u_end, int v_begin,
                  int v_end, const PixelRect& area, const std::uint8_t tint[4], std::uint32_t* out) {
    u_begin = std::max(0, u_begin);
    v_begin = std::max(0, v_begin);
    u_end = std::min(src.w, u_end);
    v_end = std::min(src.h, v_end);
    if (u_begin >= u_end || v_begin >= v_end || area.w <= 0 || area.h <= 0) return false;
    const auto& recip = Reciprocals();
    const std::uint32_t tr = tint[0], tg = tint[1], tb = tint[2], ta = tint[3];
    const bool plain = tr == 255 && tg == 255 && tb == 255 && ta == 255;
    auto texel = [&](int i, int j) -> std::uint32_t {
        if (i < u_begin || i >= u_end || j < v_begin || j >= v_end) return 0;
        return src.pixels[static_cast<long>(j) * src.pitch + i];
    };
    bool any = false;
    // 16.16 fixed point, shifted by half a texel so that texel centres fall on whole numbers.
    constexpr float kOne = 65536.0f;
    const auto dux = static_cast<std::int32_t>(map.ux * kOne), dvx = static_cast<std::int32_t>(map.vx * kOne);
    const std::uint32_t inner_w = static_cast<std::uint32_t>(u_end - 1 - u_begin),
                        inner_h = static_cast<std::uint32_t>(v_end - 1 - v_begin);
    for (int row = 0; row < area.h; ++row) {
        std::uint32_t* o = out + static_cast<long>(row) * area.w;
        const float py = static_cast<float>(area.y + row) + 0.5f;
        const float px0 = static_cast<float>(area.x) + 0.5f;
        const float u = map.ux * px0 + map.uy * py + map.u0 - 0.5f;
        const float v = map.vx * px0 + map.vy * py + map.v0 - 0.5f;
        // Rows far outside the picture are cleared at once.
        std::int32_t fu = static_cast<std::int32_t>(std::clamp(u, -20000.0f, 20000.0f) * kOne);
        std::int32_t fv = static_cast<std::int32_t>(std::clamp(v, -20000.0f, 20000.0f) * kOne);
        for (int col = 0; col < area.w; ++col, fu += dux, fv += dvx) {
            const int i = fu >> 16, j = fv >> 16;  // floor, also below zero
            std::uint32_t p;
            if (static_cast<std::uint32_t>(i - u_begin) < inner_w &&
                static_cast<std::uint32_t>(j - v_begin) < inner_h) {
                const std::uint32_t* t = src.pixels + static_cast<long>(j) * src.pitch + i;
                const std::uint32_t c00 = t[0], c01 = t[1], c10 = t[src.pitch], c11 = t[src.pitch + 1];
                if (c00 == c01 && c00 == c10 && c00 == c11) {
                    p = c00;
                } else {
                    const auto wu = static_cast<std::uint32_t>((fu >> 8) & 0xFF),
                               wv = static_cast<std::uint32_t>((fv >> 8) & 0xFF);
                    p = Lerp(Lerp(c00, c01, wu), Lerp(c10, c11, wu), wv);
                }
            } else if (i < u_begin - 1 || i >= u_end || j < v_begin - 1 || j >= v_end) {
                o[col] = 0;
                continue;
            } else {
                const auto wu = static_cast<std::uint32_t>((fu >> 8) & 0xFF),
                           wv = static_cast<std::uint32_t>((fv >> 8) & 0xFF);
                p = Lerp(Lerp(texel(i, j), texel(i + 1, j), wu),
                         Lerp(texel(i, j + 1), texel(i + 1, j + 1), wu), wv);
            }
            std::uint32_t a = p >> 24;
            if (a == 0) {
                o[col] = 0;
                continue;
            }
            any = true;
            if (plain && a == 255) {
                o[col] = p;  // opaque: premultiplied and straight are the same
                continue;
            }
            std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (!plain) {
                r = r * tr * ta / (255 * 255);
                g = g * tg * ta / (255 * 255);
                b = b * tb * ta / (255 * 255);
                a = a * ta / 255;
                if (a == 0) {
                    o[col] = 0;
                    continue;
                }
            }
            const std::uint32_t k = recip[a];
            r = std::min<std::uint32_t>(255, (r * k) >> 16);
            g = std::min<std::uint32_t>(255, (g * k) >> 16);
            b = std::min<std::uint32_t>(255, (b * k) >> 16);
            o[col] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return any;
}

}  // namespace wobble
