/*
 * Keeps rasters on disk as a two-number header (width, height) followed by rows of 4-byte pixels
 * without padding. Save and Load find the same file because both build its name from the text and
 * the size asked for, not from the raster's own size. Any failure in Load ends in nullptr, leaving
 * the caller to rasterise.
 */
#include "platform/render/RasterStore.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "platform/Log.h"

namespace wobble {

RasterStore::RasterStore(std::string read_dir, std::string write_dir)
    : read_dir_(std::move(read_dir)), write_dir_(std::move(write_dir)) {
    if (!write_dir_.empty()) {
        std::error_code ec;
        // A failure is ignored here: Save then cannot open its file and returns quietly.
        std::filesystem::create_directories(write_dir_, ec);
    }
}

std::string RasterStore::FileName(const std::string& svg, int w, int h) const {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : svg) hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    // At most 16 + 1 + 11 + 1 + 11 + 5 = 45 characters with 32-bit sizes, so the name fits the
    // buffer.
    std::snprintf(name, sizeof name, "%016llx_%dx%d.argb", static_cast<unsigned long long>(hash), w, h);
    return name;
}

SDL_Surface* RasterStore::Load(const std::string& svg, int w, int h) const {
    if (read_dir_.empty() || w <= 0 || h <= 0) return nullptr;
    const std::string path = read_dir_ + "/" + FileName(svg, w, h);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::uint32_t size[2] = {0, 0};
    // The header is checked before it sizes a surface: asked for at 100x100, a 100x50 raster
    // passes and a 120x50 one is refused.
    bool ok = std::fread(size, sizeof size, 1, f) == 1 && size[0] > 0 && size[1] > 0 &&
              size[0] <= static_cast<std::uint32_t>(w) && size[1] <= static_cast<std::uint32_t>(h);
    SDL_Surface* s =
        ok ? SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(size[0]), static_cast<int>(size[1]), 32,
                                            SDL_PIXELFORMAT_ARGB8888)
           : nullptr;
    ok = s != nullptr;
    // Row by row, since the surface's pitch may be wider than w * 4 while the file has no gaps.
    for (int y = 0; ok && y < s->h; ++y)
        ok = std::fread(static_cast<Uint8*>(s->pixels) + y * s->pitch, 4, static_cast<std::size_t>(s->w),
                        f) == static_cast<std::size_t>(s->w);
    std::fclose(f);
    if (!ok) {
        Log::Warn("render", "cannot read the prepared picture " + path + "; rasterising it instead");
        if (s) SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

void RasterStore::Save(const std::string& svg, int w, int h, const SDL_Surface* s) const {
    if (write_dir_.empty() || !s || s->format->format != SDL_PIXELFORMAT_ARGB8888) return;
    const std::string path = write_dir_ + "/" + FileName(svg, w, h);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(s->w), static_cast<std::uint32_t>(s->h)};
    bool ok = std::fwrite(size, sizeof size, 1, f) == 1;
    for (int y = 0; ok && y < s->h; ++y)
        ok = std::fwrite(static_cast<const Uint8*>(s->pixels) + y * s->pitch, 4,
                         static_cast<std::size_t>(s->w), f) == static_cast<std::size_t>(s->w);
    // Buffered bytes may reach the disk only in fclose, so its result counts too; a partial file
    // is removed so that Load does not find it.
    if (std::fclose(f) != 0 || !ok) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
}

}  // namespace wobble
