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

// Narrows the columns [*lo, *hi) of a row (0 <= *lo <= *hi <= the row's width) to those where
// t = t0 + col * dt may lie in [t_min, t_max]. A margin of a texel each way covers the fixed-point steps
// drifting from the exact line, and one of a column each way the rounding of the division.
void NarrowColumns(float t0, float dt, float t_min, float t_max, int* lo, int* hi) {
    t_min -= 1;
    t_max += 1;
    if (std::fabs(dt) < 1e-6f) {
        if (t0 < t_min || t0 > t_max) *hi = *lo;
        return;
    }
    float a = (t_min - t0) / dt, b = (t_max - t0) / dt;
    if (a > b) std::swap(a, b);
    const int from = static_cast<int>(std::floor(std::clamp(a, -1e7f, 1e7f))) - 1;
    const int to = static_cast<int>(std::ceil(std::clamp(b, -1e7f, 1e7f))) + 2;
    const int new_lo = std::max(*lo, from), new_hi = std::min(*hi, to);
    if (new_lo >= new_hi) {
        *lo = *hi = std::clamp(new_hi, *lo, *hi);  // empty, still inside the row
        return;
    }
    *lo = new_lo;
    *hi = new_hi;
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
                  int v_end, const PixelRect& area, const std::uint8_t tint[4], std::uint32_t* out,
                  ColumnSpan* inked) {
    if (inked) *inked = {};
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
    const std::uint32_t inner_w = static_cast<std::uint32_t>(u_end - 1 - u_begin),
                        inner_h = static_cast<std::uint32_t>(v_end - 1 - v_begin);
    // The last texel mix and what it came out as: the flat parts of a picture repeat it pixel after pixel.
    std::uint32_t last_p = 0, last_out = 0;
    // The straight-alpha pixel at source position (fu, fv), 16.16 fixed point.
    auto pixel = [&](std::int32_t fu, std::int32_t fv) -> std::uint32_t {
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
            return 0;
        } else {
            const auto wu = static_cast<std::uint32_t>((fu >> 8) & 0xFF),
                       wv = static_cast<std::uint32_t>((fv >> 8) & 0xFF);
            p = Lerp(Lerp(texel(i, j), texel(i + 1, j), wu), Lerp(texel(i, j + 1), texel(i + 1, j + 1), wu),
                     wv);
        }
        if (p == last_p) return last_out;
        last_p = p;
        std::uint32_t a = p >> 24;
        if (a == 0) return last_out = 0;
        if (plain && a == 255) return last_out = p;  // opaque: premultiplied and straight are the same
        std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (!plain) {
            r = r * tr * ta / (255 * 255);
            g = g * tg * ta / (255 * 255);
            b = b * tb * ta / (255 * 255);
            a = a * ta / 255;
            if (a == 0) return last_out = 0;
        }
        const std::uint32_t k = recip[a];
        r = std::min<std::uint32_t>(255, (r * k) >> 16);
        g = std::min<std::uint32_t>(255, (g * k) >> 16);
        b = std::min<std::uint32_t>(255, (b * k) >> 16);
        return last_out = (a << 24) | (r << 16) | (g << 8) | b;
    };

    // 16.16 fixed point, shifted by half a texel so that texel centres fall on whole numbers.
    constexpr float kOne = 65536.0f;
    const auto dux = static_cast<std::int32_t>(map.ux * kOne), dvx = static_cast<std::int32_t>(map.vx * kOne);
    int inked_begin = area.w, inked_end = 0;
    // Rows go in groups and each group in narrow tiles of columns: a turned picture's rows run across many
    // rows of its source, and a tile keeps the texels the next row needs in the cache.
    constexpr int kGroupRows = 64, kTileCols = 32;
    int first[kGroupRows], last[kGroupRows];
    std::int32_t row_fu[kGroupRows], row_fv[kGroupRows];
    for (int group = 0; group < area.h; group += kGroupRows) {
        const int rows = std::min(kGroupRows, area.h - group);
        int lo = area.w, hi = 0;
        for (int r = 0; r < rows; ++r) {
            std::uint32_t* o = out + static_cast<long>(group + r) * area.w;
            const float py = static_cast<float>(area.y + group + r) + 0.5f;
            const float px0 = static_cast<float>(area.x) + 0.5f;
            const float u = map.ux * px0 + map.uy * py + map.u0 - 0.5f;
            const float v = map.vx * px0 + map.vy * py + map.v0 - 0.5f;
            // Rows far outside the picture are cleared at once.
            row_fu[r] = static_cast<std::int32_t>(std::clamp(u, -20000.0f, 20000.0f) * kOne);
            row_fv[r] = static_cast<std::int32_t>(std::clamp(v, -20000.0f, 20000.0f) * kOne);
            // Only the columns where the picture may show are worked out; the rest of the row is cleared.
            first[r] = 0;
            last[r] = area.w;
            NarrowColumns(u, map.ux, static_cast<float>(u_begin - 1), static_cast<float>(u_end), &first[r],
                          &last[r]);
            NarrowColumns(v, map.vx, static_cast<float>(v_begin - 1), static_cast<float>(v_end), &first[r],
                          &last[r]);
            std::fill(o, o + first[r], 0u);
            std::fill(o + last[r], o + area.w, 0u);
            if (first[r] < last[r]) {
                lo = std::min(lo, first[r]);
                hi = std::max(hi, last[r]);
            }
        }
        for (int tile = lo; tile < hi; tile += kTileCols) {
            const int tile_end = std::min(hi, tile + kTileCols);
            for (int r = 0; r < rows; ++r) {
                const int from = std::max(first[r], tile), to = std::min(last[r], tile_end);
                if (from >= to) continue;
                std::uint32_t* o = out + static_cast<long>(group + r) * area.w;
                auto fu = static_cast<std::int32_t>(row_fu[r] + static_cast<std::int64_t>(dux) * from);
                auto fv = static_cast<std::int32_t>(row_fv[r] + static_cast<std::int64_t>(dvx) * from);
                for (int col = from; col < to; ++col, fu += dux, fv += dvx) {
                    const std::uint32_t q = pixel(fu, fv);
                    o[col] = q;
                    if (q) {
                        inked_begin = std::min(inked_begin, col);
                        inked_end = std::max(inked_end, col + 1);
                    }
                }
            }
        }
    }
    const bool any = inked_begin < inked_end;
    if (inked && any) *inked = {inked_begin, inked_end};
    return any;
}

}  // namespace wobble
