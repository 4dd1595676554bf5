#pragma once
// Draws a picture through an affine map into a pixel buffer with bilinear filtering. The software
// renderer's own triangles take the nearest texel, which leaves turned and scaled art stair-stepped;
// this is what headless runs use instead, so their pictures look like a window's.
#include <cstdint>

namespace wobble {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Premultiplied ARGB (0xAARRGGBB, colour already multiplied by alpha), rows `pitch` pixels apart.
struct SourceImage {
    const std::uint32_t* pixels = nullptr;
    int w = 0, h = 0, pitch = 0;
};

// Source coordinates (in texels, texel centres at i + 0.5) of destination point (x, y):
// u = ux * x + uy * y + u0, v = vx * x + vy * y + v0.
struct InverseMap {
    float ux = 1, uy = 0, u0 = 0, vx = 0, vy = 1, v0 = 0;
};

// Columns [begin, end) of an area, relative to its left edge.
struct ColumnSpan {
    int begin = 0, end = 0;
};

// Fills `out` (area.w * area.h straight-alpha ARGB pixels, row after row) with the source seen through
// the map, using only the texels in columns [u_begin, u_end) and rows [v_begin, v_end) (a partial fill
// shows part of a picture); outside them is transparent, so the edges are smooth too. The tint
// (0..255 each, straight) multiplies colour and alpha. Returns false when nothing in the area is visible.
// `inked` (may be null) gets the columns outside which every row is transparent, so a caller copies only
// those; each row's work is limited to where the picture lies, so a turned picture costs its own pixels
// rather than its bounding box's.
bool SampleAffine(const SourceImage& src, const InverseMap& map, int u_begin, int u_end, int v_begin,
                  int v_end, const PixelRect& area, const std::uint8_t tint[4], std::uint32_t* out,
                  ColumnSpan* inked = nullptr);

// Straight ARGB to premultiplied, in place.
void Premultiply(std::uint32_t* pixels, int w, int h, int pitch);

}  // namespace wobble
