#pragma once
// Numbers stored as text. Always written with "." whatever the device's region; reading also accepts
// the "," decimal separator that region-dependent writers used to store.
#include <optional>
#include <string>
#include <string_view>

namespace wobble {

// Shortest text that parses back to exactly the same double ("1", "0.1", "1.5e+20").
std::string DoubleToRoundTrip(double value);

// A whole-text parse of a double; surrounding spaces are allowed, anything else fails.
std::optional<double> ParseDouble(std::string_view text);

// A whole-text parse of a decimal 32-bit integer with an optional sign.
std::optional<int> ParseInt(std::string_view text);
// The same for 64 bits (milliseconds, for instance).
std::optional<long long> ParseInt64(std::string_view text);

}  // namespace wobble
