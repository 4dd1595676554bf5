#pragma once
// UTF-8 text measured the way text fields count it: in UTF-16 units (a character outside the Basic
// Multilingual Plane is 2).
#include <string>
#include <string_view>

namespace wobble {

// Length (1..4) of the well-formed UTF-8 sequence at s[i], or 0 when there is none; *cp gets its code point.
// Overlong forms, surrogates and code points past U+10FFFF are not well formed.
int DecodeUtf8(std::string_view s, std::size_t i, char32_t* cp);

int Utf16Units(char32_t cp);

// Units of text that is known to be valid UTF-8.
int Utf16Length(std::string_view valid_utf8);

// Appends the well-formed characters of `in` to `out`, leaving out control characters (one line of
// text), while they fit in `limit` units (0: no limit), stopping at the first that does not. Returns
// how many bytes were dropped as invalid UTF-8.
int AppendWithin(std::string* out, std::string_view in, int limit);

}  // namespace wobble
