#include "platform/render/AffineSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace wobble {
namespace {

// A 24 x 16 picture: an opaque block, a translucent rim around it and clear corners, premultiplied.
std::vector<std::uint32_t> Picture() {
    std::vector<std::uint32_t> px(24 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool block = x >= 6 && x < 18 && y >= 4 && y < 12;
            const bool rim = x >= 3 && x < 21 && y >= 2 && y < 14;
            if (block)
                px[y * 24 + x] = 0xFF000000u | (x * 10u) << 16 | (y * 15u) << 8 | 0x40u;
            else if (rim)
                px[y * 24 + x] = 0x60000000u | 0x30u << 16 | 0x50u << 8 | 0x10u;  // a = 0x60
        }
    return px;
}

// The plain float bilinear the sampler stands for, premultiplied channels 0..255 (a, r, g, b).
void Expected(const SourceImage& src, const InverseMap& m, int u_end, int v_begin, float x, float y,
              double out[4]) {
    const double u = m.ux * x + m.uy * y + m.u0 - 0.5, v = m.vx * x + m.vy * y + m.v0 - 0.5;
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    const double fu = u - i, fv = v - j;
    auto texel = [&](int ti, int tj, int k) -> double {
        if (ti < 0 || ti >= u_end || tj < v_begin || tj >= src.h) return 0;
        return (src.pixels[tj * src.pitch + ti] >> (24 - 8 * k)) & 0xFF;
    };
    for (int k = 0; k < 4; ++k)
        out[k] = (texel(i, j, k) * (1 - fu) + texel(i + 1, j, k) * fu) * (1 - fv) +
                 (texel(i, j + 1, k) * (1 - fu) + texel(i + 1, j + 1, k) * fu) * fv;
}

struct MapCase {
    std::string name;
    float degrees, scale_x, scale_y;
    int u_end, v_begin;  // a partial fill shows part of the picture
    float skew = 0;      // a nearly upright column: u changes very little along a row
};

// The picture drawn at every turn, scale, flip and crop looks like plain bilinear filtering everywhere in
// the area, so skipping the columns where it cannot show loses no pixel, and the inked columns hold
// every pixel that is not clear.
TEST(AffineSampler, ATurnedPictureLosesNoPixelAndItsInkStaysInTheReportedColumns) {
    const std::vector<std::uint32_t> pixels = Picture();
    const SourceImage src{pixels.data(), 24, 16, 24};
    std::vector<MapCase> cases = {
        {"upright", 0, 1, 1, 24, 0},
        {"half size", 0, 0.5f, 0.5f, 24, 0},
        {"flipped", 180, -1, 1, 24, 0},
        {"partial fill", 30, 1.3f, 1.3f, 15, 5},
        {"nearly upright", 0, 1, 1, 24, 0, 1e-5f},
    };
    for (int degrees = 3; degrees < 360; degrees += 29)
        cases.push_back(
            {"turned " + std::to_string(degrees), static_cast<float>(degrees), 2.1f, 2.1f, 24, 0});
    const std::uint8_t plain[4] = {255, 255, 255, 255};
    const PixelRect area{-40, -40, 80, 80};  // the picture's centre maps to the area's centre
    std::vector<std::uint32_t> out(static_cast<std::size_t>(area.w) * area.h);
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Pixel (x, y) -> texel: undo the scale and the turn about the area's centre.
        const float rad = c.degrees * 3.14159265f / 180, cs = std::cos(rad), sn = std::sin(rad);
        InverseMap m;
        m.ux = cs / c.scale_x + c.skew;
        m.uy = sn / c.scale_x;
        m.vx = -sn / c.scale_y;
        m.vy = cs / c.scale_y;
        m.u0 = 12;
        m.v0 = 8;
        ColumnSpan inked;
        ASSERT_TRUE(SampleAffine(src, m, 0, c.u_end, c.v_begin, 16, area, plain, out.data(), &inked));
        ASSERT_LT(inked.begin, inked.end);
        double worst = 0;
        int first_inked = area.w, last_inked = -1;
        for (int y = 0; y < area.h; ++y)
            for (int x = 0; x < area.w; ++x) {
                const std::uint32_t p = out[y * area.w + x];
                const double a = p >> 24;
                double want[4];
                Expected(src, m, c.u_end, c.v_begin, area.x + x + 0.5f, area.y + y + 0.5f, want);
                worst = std::max(worst, std::fabs(a - want[0]));
                for (int k = 1; k < 4;
                     ++k)  // compared premultiplied: straight colour of a faint pixel is noise
                    worst = std::max(worst, std::fabs(((p >> (24 - 8 * k)) & 0xFF) * a / 255 - want[k]));
                if (p != 0) {
                    first_inked = std::min(first_inked, x);
                    last_inked = std::max(last_inked, x);
                }
            }
        EXPECT_LE(worst, 4.0);
        EXPECT_EQ(inked.begin, first_inked);
        EXPECT_EQ(inked.end, last_inked + 1);
    }
}

TEST(AffineSampler, AnAreaAwayFromThePictureIsClearAndReportsNothing) {
    const std::vector<std::uint32_t> pixels = Picture();
    const SourceImage src{pixels.data(), 24, 16, 24};
    const std::uint8_t plain[4] = {255, 255, 255, 255};
    std::vector<std::uint32_t> out(32 * 8, 0xDEADBEEFu);
    ColumnSpan inked{1, 2};
    EXPECT_FALSE(
        SampleAffine(src, InverseMap{}, 0, 24, 0, 16, PixelRect{100, 3, 32, 8}, plain, out.data(), &inked));
    EXPECT_EQ(inked.begin, inked.end);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint32_t p) { return p == 0; }));
}

}  // namespace
}  // namespace wobble
