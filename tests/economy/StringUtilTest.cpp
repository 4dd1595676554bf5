#include "economy/StringUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using wobble::StringUtil;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// The exact whole value of the largest double, grouped.
constexpr const char* kDoubleMaxGrouped =
    "179,769,313,486,231,570,814,527,423,731,704,356,798,070,567,525,844,996,598,917,476,803,157,260,780,"
    "028,538,760,589,558,632,766,878,171,540,458,953,514,382,464,234,321,326,889,464,182,768,467,546,703,"
    "537,516,986,049,910,576,551,282,076,245,490,090,389,328,944,075,868,508,455,133,942,304,583,236,903,"
    "222,948,165,808,559,332,123,348,274,797,826,204,144,723,168,738,177,180,919,299,881,250,404,026,184,"
    "124,858,368";

struct DoubleCase {
    double in;
    std::string want;
};

}  // namespace

TEST(StringUtil, NumToLongStringGroupsTheWholePart) {
    const DoubleCase cases[] = {
        {0.99, "0"},
        {1, "1"},
        {999.9, "999"},
        {1000, "1,000"},
        {1005.5, "1,005"},
        {1234567.89, "1,234,567"},
        {1000000, "1,000,000"},
        {-5, "0"},
        {1e-7, "0"},
        {-kInf, "0"},
        {kNaN, "0"},
        // Past 2^53 the quotient by 1000 is rounded, so the second group would read 847.
        {1152921504606846976.0, "1,152,921,504,606,846,976"},
        {std::numeric_limits<double>::max(), kDoubleMaxGrouped},
        // Would never finish: inf mod 1000 is NaN and inf / 1000 stays inf.
        {kInf, kDoubleMaxGrouped},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtil::NumToLongString(c.in), c.want) << "n = " << c.in;
}

TEST(StringUtil, ParseMoneyShortensWithSuffixAndCutsToTwoDecimals) {
    const DoubleCase cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1K"},
        {1234, "1.23K"},
        {1500, "1.5K"},
        {1999999, "1.99M"},
        {999999999, "999.99M"},
        {0.5, "0.5"},
        {12.345, "12.34"},
        {0.004, "0"},
        {0.019, "0.01"},
        {-1500, "-1.5K"},
        {-0.004, "0"},
        {2.5e9, "2.5B"},
        {7e12, "7T"},
        {3e15, "3Q"},
        {4e18, "4aa"},
        {1e54, "1000al"},
        {1e57, "1000000al"},
        // Taken from the decimal digits: dividing by 1000 seventeen times drifts (1e60 would land on
        // 999999999.99999988 and show .99, 1.23456e54 on 1234.5599...).
        {1e60, "1000000000al"},
        {1.23456e54, "1234.56al"},
        {1.234e66, "1234000000000000al"},
        {-0.0, "0"},
        // Cents taken from num * 100 read 28.999... and 114.999... here.
        {0.29, "0.29"},
        {1150, "1.15K"},
        // The shortest form of these has an exponent ("1e-07", and "5e+15", "9.999999999999998e+23"
        // once divided 17 times).
        {1e-7, "0"},
        {5e66, "5000000000000000al"},
        {1e75, "1000000000000000000000000al"},
        {kInf, "0"},
        {-kInf, "0"},
        {kNaN, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtil::ParseMoney(c.in), c.want) << "num = " << c.in;

    EXPECT_EQ(StringUtil::ParseMoney(std::int64_t{1234}), "1.23K");
    EXPECT_EQ(StringUtil::ParseMoney(1500), "1.5K");  // a plain int must pick an overload
    EXPECT_EQ(StringUtil::ParseMoney(std::numeric_limits<std::int64_t>::min()), "-9.22aa");
}

TEST(StringUtil, GetCommaGroupsNonNegativeNumbers) {
    const struct {
        int in;
        std::string want;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1005, "1,005"},
        {1234567, "1,234,567"},
        {INT_MAX, "2,147,483,647"},
        {-1234, "-1234"},
        {INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtil::GetComma(c.in), c.want) << "number = " << c.in;
}

TEST(StringUtil, RegTimePadsToTwoDigits) {
    const struct {
        std::int64_t in;
        std::string want;
    } cases[] = {
        {0, "00"}, {1, "01"}, {9, "09"}, {10, "10"}, {59, "59"}, {100, "100"}, {-5, "-5"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtil::RegTime(c.in), c.want) << "n = " << c.in;
}

TEST(StringUtil, TimeToDigitalStringShowsHoursOnlyWhenNeeded) {
    const DoubleCase cases[] = {
        {0, "00:00"},
        {65, "01:05"},
        {59.99, "00:59"},
        {3599, "59:59"},
        {3600, "01:00:00"},
        {3725, "01:02:05"},
        {359999, "99:59:59"},
        {360000, "100:00:00"},
        // A timer that ran past zero, or a broken value.
        {-0.5, "00:00"},
        {-3725, "00:00"},
        {kNaN, "00:00"},
        {kInf, "00:00"},
        {-kInf, "00:00"},
        // Hours past int64 would be an undefined cast; they saturate instead.
        {1e300, "9223372036854775807:36:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtil::TimeToDigitalString(c.in), c.want) << "time_sec = " << c.in;
}
