/*
 * Draws a two-colour surface, encodes it into a memory buffer and returns just the bytes written,
 * as a vector or as a string.
 */
#include "tests/support/TestPictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <stdexcept>

namespace wobble::test {

std::vector<std::uint8_t> EncodePicture(PictureKind kind, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect left{0, 0, w / 2, h};
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 40, 80, 250));
    SDL_FillRect(s, &left, SDL_MapRGB(s->format, 250, 40, 40));
    // Raw pixel size plus 4096 bytes for headers: a 10 x 10 picture gets 4496 bytes.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4 + 4096);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    const int rc = kind == PictureKind::Png ? IMG_SavePNG_RW(s, rw, 0) : IMG_SaveJPG_RW(s, rw, 0, 90);
    // The stream position after saving is the encoded length, so it is read before the stream
    // closes.
    const Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    if (rc != 0) throw std::runtime_error(std::string("cannot encode a test picture: ") + IMG_GetError());
    out.resize(static_cast<std::size_t>(size));
    return out;
}

std::string PictureBody(PictureKind kind, int w, int h) {
    const auto bytes = EncodePicture(kind, w, h);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace wobble::test
