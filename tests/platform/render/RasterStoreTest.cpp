// Rasters kept at build time must be found again by what the renderer asks for: the SVG and the size it
// asked for, even when the picture kept its proportions and came out smaller.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <filesystem>

#include "platform/render/RasterStore.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

struct Surfaces {
    SDL_Surface* s = nullptr;
    ~Surfaces() {
        if (s) SDL_FreeSurface(s);
    }
};

TEST(RasterStore, FindsARasterByTheSizeAskedForWithItsOwnSizeAndPixels) {
    const std::string dir = test::MakeTempDir("raster-store");
    const RasterStore writer("", dir), reader(dir, "");
    Surfaces made{SDL_CreateRGBSurfaceWithFormat(0, 488, 341, 32, SDL_PIXELFORMAT_ARGB8888)};
    ASSERT_NE(made.s, nullptr);
    auto* px = static_cast<Uint32*>(made.s->pixels);
    for (int i = 0; i < made.s->h * made.s->pitch / 4; ++i) px[i] = 0xFF000000u | static_cast<Uint32>(i);
    writer.Save("<svg a/>", 497, 341, made.s);

    Surfaces back{reader.Load("<svg a/>", 497, 341)};
    ASSERT_NE(back.s, nullptr);
    EXPECT_EQ(back.s->w, 488);
    EXPECT_EQ(back.s->h, 341);
    for (int y = 0; y < 341; ++y)
        ASSERT_EQ(std::memcmp(static_cast<Uint8*>(back.s->pixels) + y * back.s->pitch,
                              static_cast<Uint8*>(made.s->pixels) + y * made.s->pitch, 488 * 4),
                  0)
            << "row " << y;
    EXPECT_EQ(reader.Load("<svg b/>", 497, 341), nullptr);  // another picture
    EXPECT_EQ(reader.Load("<svg a/>", 488, 341), nullptr);  // asked for at another size
}

TEST(RasterStore, ACutShortFileIsRasterisedAgain) {
    const std::string dir = test::MakeTempDir("raster-store-cut");
    const RasterStore writer("", dir), reader(dir, "");
    Surfaces made{SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_ARGB8888)};
    ASSERT_NE(made.s, nullptr);
    writer.Save("<svg/>", 64, 32, made.s);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::resize_file(entry.path(), std::filesystem::file_size(entry.path()) - 4);
    EXPECT_EQ(reader.Load("<svg/>", 64, 32), nullptr);
}

}  // namespace
}  // namespace wobble
