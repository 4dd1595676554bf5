/*
 * Converts numbers to text and back with std::to_chars and std::from_chars, which ignore the
 * locale. The parsers trim blanks first and accept a result only if the conversion used up the
 * whole remaining text. ParseDouble tries the non-finite names, then the plain form, and only then
 * the comma form, so text written by DoubleToRoundTrip never reaches the comma repair.
 */
#include "platform/TextNumbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace wobble {

std::string DoubleToRoundTrip(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

namespace {
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<double> ParseExact(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}
}  // namespace

std::optional<double> ParseDouble(std::string_view text) {
    text = Trim(text);
    if (text == "NaN") return std::nan("");
    if (text == "Infinity" || text == "\u221E") return HUGE_VAL;
    if (text == "-Infinity" || text == "-\u221E") return -HUGE_VAL;
    if (auto v = ParseExact(text)) return v;
    // Older saves from a comma-decimal region: exactly one "," and no "." ("1234,5", "1,5E+20").
    const auto comma = text.find(',');
    // "1,234" reads as 1.234, while "1,234.5" and "1,234,567" fail.
    if (comma != std::string_view::npos && text.find(',', comma + 1) == std::string_view::npos &&
        text.find('.') == std::string_view::npos) {
        std::string fixed(text);
        fixed[comma] = '.';
        return ParseExact(fixed);
    }
    return std::nullopt;
}

namespace {
template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // "12x" stops at the x and fails; 2147483648 overflows int and fails there, but fits long
    // long.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}
}  // namespace

std::optional<int> ParseInt(std::string_view text) {
    return ParseWhole<int>(text);
}

std::optional<long long> ParseInt64(std::string_view text) {
    return ParseWhole<long long>(text);
}

}  // namespace wobble
