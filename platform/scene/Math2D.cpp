/*
 * Turns a hex colour string into four floats between 0 and 1, giving white for input it cannot
 * read.
 */
#include "platform/scene/Math2D.h"

#include <cstring>

namespace wobble {

namespace {
int Hex(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}
}  // namespace

Color Color::FromHex(const char* hex) {
    if (!hex || hex[0] != '#') return {};
    const std::size_t n = std::strlen(hex + 1);
    if (n != 6 && n != 8) return {};
    // With six digits the loop fills three channels, so alpha keeps this 1.
    float v[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < n / 2; ++i) {
        const int hi = Hex(hex[1 + i * 2]), lo = Hex(hex[2 + i * 2]);
        if (hi < 0 || lo < 0) return {};
        // "80" gives 8 * 16 + 0 = 128, about 0.502.
        v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {v[0], v[1], v[2], v[3]};
}

}  // namespace wobble
