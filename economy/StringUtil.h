#pragma once
// Number and time text for counters, prices, rewards and timers. Always "." as the decimal
// separator, whatever the device's region, so every player sees the same text.
#include <concepts>
#include <cstdint>
#include <string>

namespace wobble {

class StringUtil {
public:
    // The whole part of n with "," between groups of three digits ("1,234,567"); below 1, negative
    // and NaN give "0", +infinity gives the digits of the largest double. Never an exponent.
    static std::string NumToLongString(double n);

    // num divided by 1000 up to 17 times with the matching suffix (K, M, B, T, Q, aa..al), cut (not
    // rounded) to at most two decimals, trailing zeros dropped: 1234 → "1.23K", -1500 → "-1.5K".
    // Infinity and NaN of either sign give "0"; never an exponent, however large or small.
    static std::string ParseMoney(double num);

    // The same text for a whole number of any integer type (converted to double first).
    template <std::integral T>
    static std::string ParseMoney(T num) {
        return ParseMoney(static_cast<double>(num));
    }

    // number with "," between groups of three digits; negative numbers have no separators.
    static std::string GetComma(int number);

    // A timer field at least two digits wide: 0 → "00", 7 → "07", 123 → "123"; negatives are plain.
    static std::string RegTime(std::int64_t n);

    // "mm:ss" under an hour, "hh:mm:ss" from one hour on (hours may grow past two digits); negative
    // and non-finite times read as 0, hours saturate at the largest int64.
    static std::string TimeToDigitalString(double time_sec);
};

}  // namespace wobble
