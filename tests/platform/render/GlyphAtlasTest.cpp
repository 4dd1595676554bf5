// The glyph atlas starts small and grows as it fills: glyphs looked up before a growth are invalid (the
// epoch says so) and the ones after it are drawable; a glyph bigger than the whole atlas is refused.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/render/GlyphAtlas.h"
#include "platform/render/SdlRenderContext.h"

namespace wobble {
namespace {

class GlyphAtlasTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0);
        target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(renderer, nullptr);
        const FontSet fonts = FontSet::Find(std::string(WOBBLE_BINARY_DIR) + "/assets");
        ASSERT_FALSE(fonts.latin_bold.empty());
        font = TTF_OpenFont(fonts.latin_bold.c_str(), 96);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        if (font) TTF_CloseFont(font);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (target) SDL_FreeSurface(target);
        TTF_Quit();
    }
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    TTF_Font* font = nullptr;
};

TEST_F(GlyphAtlasTest, GrowsWhenFullAndKeepsDrawing) {
    GlyphAtlas atlas(renderer);
    const int first_height = atlas.Height();
    ASSERT_GT(first_height, 0);
    EXPECT_LT(first_height, atlas.Width());  // starts small
    int epoch = atlas.Epoch();
    int growths = 0;
    // Large glyphs in many colours fill the atlas over and over.
    for (Uint8 shade = 0; shade < 40 && atlas.Height() < 1024; ++shade)
        for (std::uint32_t cp = 'A'; cp <= 'Z'; ++cp) {
            const GlyphAtlas::Glyph& g = atlas.Get(font, cp, 0, SDL_Color{shade, 40, 90, 255});
            if (atlas.Epoch() != epoch) {
                epoch = atlas.Epoch();
                ++growths;
            }
            ASSERT_TRUE(g.ok) << "glyph " << cp;
            EXPECT_LE(g.rect.y + g.rect.h, atlas.Height());
        }
    EXPECT_EQ(atlas.Height(), 1024);
    EXPECT_GE(growths, 2);
    // Full at its largest, it starts again without growing further.
    for (Uint8 shade = 40; shade < 120; ++shade)
        for (std::uint32_t cp = 'A'; cp <= 'Z'; ++cp) ASSERT_TRUE(atlas.Get(font, cp, 0, {shade, 0, 0, 255}).ok);
    EXPECT_EQ(atlas.Height(), 1024);
}

TEST_F(GlyphAtlasTest, RefusesAGlyphBiggerThanTheAtlas) {
    GlyphAtlas atlas(renderer);
    TTF_Font* huge =
        TTF_OpenFont(FontSet::Find(std::string(WOBBLE_BINARY_DIR) + "/assets").latin_bold.c_str(), 1800);
    ASSERT_NE(huge, nullptr);
    EXPECT_FALSE(atlas.Get(huge, 'W', 0, SDL_Color{0, 0, 0, 255}).ok);
    EXPECT_TRUE(atlas.Get(font, 'W', 0, SDL_Color{0, 0, 0, 255}).ok);
    atlas.Forget(huge);
    TTF_CloseFont(huge);
}

}  // namespace
}  // namespace wobble
