/*
 * Decodes UTF-8 one sequence at a time and measures text in UTF-16 units. AppendWithin passes its
 * input through DecodeUtf8 and appends whole sequences only, which keeps the output valid for the
 * next Utf16Length.
 */
#include "platform/Utf8Text.h"

namespace wobble {

int DecodeUtf8(std::string_view s, std::size_t i, char32_t* cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    int len;
    char32_t c, min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop so that a sequence cut off by the end of the text is never read past
    // it.
    if (i + len > s.size()) return 0;
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *cp = c;
    return len;
}

int Utf16Units(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

int Utf16Length(std::string_view valid_utf8) {
    int units = 0;
    char32_t cp;
    for (std::size_t i = 0; i < valid_utf8.size();) {
        const int len = DecodeUtf8(valid_utf8, i, &cp);
        if (len == 0) return units;  // cannot happen: the field only holds valid text
        units += Utf16Units(cp);
        i += len;
    }
    return units;
}

int AppendWithin(std::string* out, std::string_view in, int limit) {
    int units = Utf16Length(*out);
    int invalid = 0;
    char32_t cp;
    for (std::size_t i = 0; i < in.size();) {
        const int len = DecodeUtf8(in, i, &cp);
        if (len == 0) {
            ++invalid;
            // Moves on one byte only, so E2 82 followed by "a" counts two invalid bytes and keeps
            // the "a".
            ++i;
            continue;
        }
        // One line of text: line breaks, tabs and other control characters have no place in it.
        const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
        if (!control) {
            // Stops instead of skipping, so a narrower character further on cannot slip in.
            if (limit > 0 && units + Utf16Units(cp) > limit) break;
            units += Utf16Units(cp);
            out->append(in.substr(i, len));
        }
        i += len;
    }
    return invalid;
}

}  // namespace wobble
