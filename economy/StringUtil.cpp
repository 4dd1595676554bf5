#include "economy/StringUtil.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace wobble {

namespace {

// Index = how many times the amount was divided by 1000; "al" also covers everything larger.
constexpr std::array<std::string_view, 18> kSuffixes = {"",   "K",  "M",  "B",  "T",  "Q",  "aa", "ab", "ac",
                                                        "ad", "ae", "af", "ag", "ah", "ai", "aj", "ak", "al"};
constexpr int kLastSuffix = static_cast<int>(kSuffixes.size()) - 1;

// Puts "," between groups of three digits counted from the right of a plain digit string.
std::string GroupDigits(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits.substr(0, lead));
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        out.push_back(',');
        out.append(digits.substr(i, 3));
    }
    return out;
}

// The shortest round-trip digits of a finite v >= 0 and its decimal exponent: v = d.ddd x 10^exponent.
void ShortestDigits(double v, std::string* digits, int* exponent) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    digits->clear();
    for (char c : text.substr(0, e))
        if (c != '.') digits->push_back(c);
    *exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), *exponent);
}

// v / 10^shift written without exponent, cut after the second decimal and with trailing zeros dropped.
// Working on the decimal digits, never on v * 100 or on repeated divisions, keeps 0.29 as "0.29"
// (0.29 * 100 is 28.999...) and 1.23456e54 / 1000^17 as "1234.56".
std::string CutToCents(const std::string& digits, int exponent, int shift) {
    // Digits before the decimal point; <= 0 means the value is below 1.
    const int whole_count = exponent - shift + 1;
    // Only the first two decimals are kept, in place: the gold counter formats every frame while it rolls,
    // and this allocates nothing for the amounts it shows.
    std::string whole;
    char fraction[2];
    std::size_t fraction_size = 0;
    if (whole_count <= 0) {
        whole = "0";
        const std::size_t zeros = static_cast<std::size_t>(std::min(-whole_count, 3));
        for (std::size_t k = 0; k < 2; ++k) {
            if (k < zeros)
                fraction[fraction_size++] = '0';
            else if (k - zeros < digits.size())
                fraction[fraction_size++] = digits[k - zeros];
        }
    } else if (static_cast<std::size_t>(whole_count) >= digits.size()) {
        whole.assign(digits);
        whole.append(static_cast<std::size_t>(whole_count) - digits.size(), '0');
    } else {
        whole.assign(digits, 0, static_cast<std::size_t>(whole_count));
        for (std::size_t k = static_cast<std::size_t>(whole_count); k < digits.size() && fraction_size < 2;
             ++k)
            fraction[fraction_size++] = digits[k];
    }
    while (fraction_size > 0 && fraction[fraction_size - 1] == '0') --fraction_size;
    if (fraction_size > 0) whole.append(1, '.').append(fraction, fraction_size);
    return whole;
}

}  // namespace

std::string StringUtil::NumToLongString(double n) {
    if (std::isnan(n) || n < 1) return "0";
    // A counter that overflowed shows the most it can hold rather than looking emptied.
    if (std::isinf(n)) n = std::numeric_limits<double>::max();
    // The exact digits of the whole part: splitting off groups with fmod and / 1000 drifts once the
    // value nears 2^53 and starts printing wrong groups.
    char buf[400];  // the largest double has 309 digits
    const auto res = std::to_chars(buf, buf + sizeof buf, std::floor(n), std::chars_format::fixed, 0);
    return GroupDigits(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

std::string StringUtil::ParseMoney(double num) {
    if (!std::isfinite(num)) return "0";
    // -0.0 is no debt: without this it would read as a lone "-".
    if (num == 0) return "0";
    if (num < 0) {
        // A debt too small to show is no debt: "-0" would read as a glitch.
        std::string magnitude = ParseMoney(-num);
        if (magnitude != "0") magnitude.insert(magnitude.begin(), '-');
        return magnitude;
    }
    thread_local std::string digits;  // keeps its room from call to call
    int exponent = 0;
    ShortestDigits(num, &digits, &exponent);
    // One suffix per three decimal places from 1,000 on; "al" also takes everything larger.
    const int index = std::clamp(exponent / 3, 0, kLastSuffix);
    std::string out = CutToCents(digits, exponent, index * 3);
    out.append(kSuffixes[static_cast<std::size_t>(index)]);
    return out;
}

std::string StringUtil::GetComma(int number) {
    // to_string never negates, so INT_MIN is safe here.
    if (number < 0) return std::to_string(number);
    return GroupDigits(std::to_string(number));
}

std::string StringUtil::RegTime(std::int64_t n) {
    if (n >= 0 && n < 10) return std::string{'0', static_cast<char>('0' + n)};
    return std::to_string(n);
}

std::string StringUtil::TimeToDigitalString(double time_sec) {
    // A timer that ran past zero shows 00:00, not "-1:-5".
    if (!std::isfinite(time_sec) || time_sec < 0) time_sec = 0;
    const double hours_whole = std::trunc(time_sec / 3600);
    // Casting a double at or past 2^63 to int64 is undefined.
    const std::int64_t hours = hours_whole >= 0x1p63 ? std::numeric_limits<std::int64_t>::max()
                                                     : static_cast<std::int64_t>(hours_whole);
    const auto minutes = static_cast<std::int64_t>(std::trunc(std::fmod(time_sec, 3600) / 60));
    const auto seconds = static_cast<std::int64_t>(std::trunc(std::fmod(time_sec, 60)));
    if (hours <= 0) return RegTime(minutes) + ":" + RegTime(seconds);
    return RegTime(hours) + ":" + RegTime(minutes) + ":" + RegTime(seconds);
}

}  // namespace wobble
