#pragma once
// Picture files made in memory for tests of downloaded pictures.
#include <cstdint>
#include <string>
#include <vector>

namespace wobble::test {

enum class PictureKind { Png, Jpeg };

// A w x h picture, its left half red and its right half blue, encoded by SDL_image.
std::vector<std::uint8_t> EncodePicture(PictureKind kind, int w, int h);
// The same as a string, as an HTTP body.
std::string PictureBody(PictureKind kind, int w, int h);

}  // namespace wobble::test
