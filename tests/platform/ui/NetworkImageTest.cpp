// Downloaded pictures: PNG and JPEG decode from memory, anything too large or broken is refused from its
// header, and the pixels and the texture go with the node that shows them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/render/SdlRenderContext.h"
#include "platform/scene/Node.h"
#include "platform/ui/NetworkImage.h"
#include "tests/support/TestPictures.h"

namespace wobble {
namespace {

using Kind = test::PictureKind;
constexpr auto Encode = test::EncodePicture;

struct DecodeCase {
    const char* name;
    Kind kind;
    int w, h;
    bool decodes;
};

class NetworkImageDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(NetworkImageDecode, DecodesWithinTheCapAndRefusesLarger) {
    const DecodeCase c = GetParam();
    const PictureCap cap{320, 180};
    const auto bytes = Encode(c.kind, c.w, c.h);
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPictureSize(bytes, &w, &h, nullptr));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    const long before = DecodedPicture::LivePictures();
    std::string why;
    auto picture = DecodedPicture::Decode(bytes, cap, &why);
    ASSERT_EQ(picture != nullptr, c.decodes) << why;
    if (!picture) {
        EXPECT_NE(why.find("over the cap"), std::string::npos) << why;
        EXPECT_EQ(DecodedPicture::LivePictures(), before);
        return;
    }
    EXPECT_EQ(picture->Width(), c.w);
    EXPECT_EQ(picture->Height(), c.h);
    // RGBA bytes, as video frames come.
    const std::uint8_t* left = picture->Pixels().data() + (static_cast<std::size_t>(c.h / 2) * c.w + 2) * 4;
    EXPECT_GT(left[0], 200u) << "the left half is red";
    EXPECT_LT(left[2], 90u);
    EXPECT_EQ(left[3], 0xFFu);
    EXPECT_EQ(DecodedPicture::LivePictures(), before + 1);
    picture.reset();
    EXPECT_EQ(DecodedPicture::LivePictures(), before);
}

INSTANTIATE_TEST_SUITE_P(Pictures, NetworkImageDecode,
                         ::testing::Values(DecodeCase{"png", Kind::Png, 64, 40, true},
                                           DecodeCase{"jpeg", Kind::Jpeg, 320, 180, true},
                                           DecodeCase{"png_too_wide", Kind::Png, 321, 10, false},
                                           DecodeCase{"jpeg_too_tall", Kind::Jpeg, 16, 181, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkImage, RefusesWhatIsNotAWholePicture) {
    auto png = Encode(Kind::Png, 8, 8);
    auto jpeg = Encode(Kind::Jpeg, 8, 8);
    const std::vector<std::vector<std::uint8_t>> broken = {
        {},
        {'<', 's', 'v', 'g', '>'},
        std::vector<std::uint8_t>(png.begin(), png.begin() + 12),   // signature, no header
        std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 6),  // no frame header
    };
    for (const auto& bytes : broken) {
        std::string why;
        EXPECT_EQ(DecodedPicture::Decode(bytes, PictureCap{}, &why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    // A header that promises a small picture over a body that is cut short decodes to nothing.
    png.resize(png.size() / 2);
    EXPECT_EQ(DecodedPicture::Decode(png, PictureCap{}, nullptr), nullptr);
}

// The texture a renderer made of a shown picture is freed when the node that owns it goes.
TEST(NetworkImage, TextureGoesWithItsNode) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 160, 284, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        SdlRenderContext ctx(renderer, FontSet{}, 0.25f);
        const long textures = DecodedPicture::LiveTextures();
        for (int round = 0; round < 3; ++round) {
            auto node = std::make_unique<Node>("img_content");
            node->size = {200, 120};
            auto* image = node->AddComponent<NetworkImage>();
            image->SetPicture(DecodedPicture::Decode(Encode(Kind::Png, 40, 24), PictureCap{}, nullptr));
            ASSERT_NE(image->Picture(), nullptr);
            ctx.BeginFrame(0.25f);
            image->Draw(ctx, Affine{}, 1);
            image->Draw(ctx, Affine{}, 1);  // drawn again from the same texture
            EXPECT_EQ(DecodedPicture::LiveTextures(), textures + 1);
            node.reset();
            EXPECT_EQ(DecodedPicture::LiveTextures(), textures);
        }
        // The centre of the canvas shows the picture: its left half red, its right half blue.
        const auto* px = static_cast<const std::uint32_t*>(target->pixels);
        const std::uint32_t left = px[142 * 160 + 70], right = px[142 * 160 + 90];
        EXPECT_GT((left >> 16) & 0xFF, 200u);
        EXPECT_GT(right & 0xFF, 200u);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

}  // namespace
}  // namespace wobble
