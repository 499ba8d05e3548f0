/*
 * Pins down how numbers become text and text becomes numbers, mostly by tables of inputs and exact
 * results. format_number_g follows C's %g, but writes at least three exponent digits and has its
 * own texts for infinities and NaNs; format_f64 and format_f32 give six significant digits. The
 * lenient parsers skip ASCII white space, read the leading number and give 0 where there is none,
 * while the parse_whole functions refuse text that is not a number from end to end. Results are
 * compared exactly, so a value one rounding step off fails.
 */
#include "platform/decimal_text.h"
#include "platform/splitmix.h"

#include <cmath>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kr::platform {
namespace {

// The standard does not fix the sign of quiet_NaN(), so copysign sets it in both cases. The sign
// matters because it picks the text: 1.#QNAN for positive, -1.#IND for negative.
double nan_with_sign(bool negative) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return negative ? std::copysign(nan, -1.0) : std::copysign(nan, 1.0);
}

// The choice between fixed and exponent form is made after rounding to six digits. 999999.5 rounds
// to 1000000, whose exponent 6 no longer fits six digits, and gives 1e+006; 999999.4 rounds to
// 999999 and stays fixed. Trailing zeros are dropped, so 0.1 + 0.2 rounds to 0.300000 and is
// written 0.3.
TEST(FormatNumber, SixDigitTable) {
    struct Case {
        double x;
        const char* text;
    };
    const Case kCases[] = {
        {0.1, "0.1"},
        {3, "3"},
        {1.0 / 3.0, "0.333333"},
        {12345.6789, "12345.7"},
        {100000, "100000"},
        {1000000, "1e+006"},
        {1234567, "1.23457e+006"},
        {999999.5, "1e+006"},
        {999999.4, "999999"},
        {0.0001, "0.0001"},
        {0.00001, "1e-005"},
        {-0.000123456789, "-0.000123457"},
        {1e20, "1e+020"},
        {1e100, "1e+100"},
        {1.5e-300, "1.5e-300"},
        {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
        {std::numeric_limits<double>::max(), "1.79769e+308"},
        {0.1 + 0.2, "0.3"},
        {-2.5, "-2.5"},
        {-1234567, "-1.23457e+006"},
        {0.000099999951, "0.0001"},  // rounds up into the fixed form's range
        {0.00009999994, "9.99999e-005"},
        {1.0, "1"},
        {10.0, "10"},
        {123456, "123456"},
        {0.5, "0.5"},
        {0.125, "0.125"},
        {2.5e-5, "2.5e-005"},
        {-0.0, "-0"},
        {0.0, "0"},
        {std::numeric_limits<double>::infinity(), "1.#INF"},
        {-std::numeric_limits<double>::infinity(), "-1.#INF"},
        {nan_with_sign(false), "1.#QNAN"},
        {nan_with_sign(true), "-1.#IND"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_f64(c.x), c.text);
    }
}

TEST(FormatNumber, OtherDigitCounts) {
    struct Case {
        double x;
        // Significant digits, not digits after the point. It also sets where the exponent form
        // begins: 123456789 is fixed with 9, but with 8 its exponent 8 is too large.
        int n;
        const char* text;
    };
    const Case kCases[] = {
        {1234.5, 4, "1234"},  // exact tie, to even
        {1235.5, 4, "1236"},  // exact tie, to even
        {123.456, 2, "1.2e+002"},
        {9.5, 1, "1e+001"},
        {0.5, 0, "0.5"},     // a count of 0 means 1
        {25, 0, "2e+001"},   // exact tie, to even
        {0.125, 2, "0.12"},  // exact tie, to even
        {0.375, 2, "0.38"},
        {2.675, 3, "2.67"},  // just below the tie in binary
        {1.0 / 3.0, 17, "0.33333333333333331"},
        {0.1, 20, "0.10000000000000000555"},
        {1e22, 30, "10000000000000000000000"},
        {123456789, 9, "123456789"},
        {123456789, 8, "1.2345679e+008"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << " n=" << c.n);
        EXPECT_EQ(format_number_g(c.x, c.n), c.text);
    }
}

// The C library's %g rounds exactly too; apart from the width of the exponent
// and the texts for infinities and NaNs, the two must agree on every value.
std::string c_library_g(double x, int n) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*g", n, x);
    std::string text = buffer;
    const std::size_t e = text.find('e');
    // Four characters from the e on means a sign and two digits: in 1e+06 the e is at 1 and 5 - 1
    // = 4. An exponent that has three digits already, as in 1e+100, leaves 5 and is not padded.
    if (e != std::string::npos && text.size() - e == 4) {
        text.insert(e + 2, "0");  // e+06 -> e+006
    }
    return text;
}

TEST(FormatNumber, AgreesWithTheCLibraryOnScatteredValues) {
    // A fixed sequence, the same on every run.
    platform::SplitMix64 random{platform::kGoldenGamma};
    const auto next = [&] { return random.next(); };
    for (int i = 0; i < 20000; ++i) {
        // Raw bits taken as a double spread the values over the whole range of exponents.
        // Infinities and NaNs are skipped because the C library writes them differently.
        const std::uint64_t bits = next();
        double x = 0;
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) {
            continue;
        }
        // Also values that sit on or near a decimal rounding point.
        const double near_tie = static_cast<double>(static_cast<std::int64_t>(bits % 2000001)) / 8;
        // near_tie is a multiple of 1/8 from 0 to 250000, exact in binary, so many of them are
        // true ties, such as 0.125 at two digits. n runs from 0 to 19; %g too takes 0 as 1.
        const int n = static_cast<int>(bits % 20);
        // A double beyond float's range narrows to an infinity, which the loop below replaces by
        // 0.0.
        const double narrowed = static_cast<double>(static_cast<float>(x));
        for (const double value : {x, near_tie, std::isfinite(narrowed) ? narrowed : 0.0}) {
            ASSERT_EQ(format_number_g(value, n), c_library_g(value, n))
                << std::hexfloat << value << " n=" << n;
        }
    }
}

TEST(FormatNumber, LargestDigitCountGivesTheExactExpansion) {
    // The smallest double has 751 significant digits; beyond them come zeros,
    // which the trimming removes.
    const std::string text = format_number_g(std::numeric_limits<double>::denorm_min(), 65532);
    EXPECT_EQ(text.substr(0, 8), "4.940656");
    EXPECT_EQ(text.substr(text.size() - 7), "25e-324");
    // The 751 digits, the point, and the five characters of e-324.
    EXPECT_EQ(text.size(), 751u + 1 + 5);
}

// A float is widened exactly, so what shows is its own rounding: 16777217 does not fit 24 bits of
// mantissa and is already 16777216 when it is formatted.
TEST(FormatNumber, F32TakesTheValueAtFloatPrecision) {
    EXPECT_EQ(format_f32(0.1f), "0.1");
    EXPECT_EQ(format_f32(16777217.0f), "1.67772e+007");
    EXPECT_EQ(format_f32(0.625f), "0.625");
    EXPECT_EQ(format_f32(1.0f), "1");
    EXPECT_EQ(format_f32(-0.0f), "-0");
    EXPECT_EQ(format_f32(std::numeric_limits<float>::infinity()), "1.#INF");
    EXPECT_EQ(format_f32(std::numeric_limits<float>::denorm_min()), "1.4013e-045");
    EXPECT_EQ(format_f32(std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f)), "-1.#IND");
}

TEST(ParseNumberLenient, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // An exponent counts only with a digit after it, so "1e+" reads as 1, and a number needs a
    // digit before or after the point. The words inf and nan are not numbers here, unlike in
    // parse_whole_f64. An exponent too long for any integer type must not wrap: it gives infinity,
    // or 0 if the digits before it are all zero.
    const Case kCases[] = {
        {"  12.5xyz", 12.5},
        {"\t\n7", 7},
        {"\v\f\r 8", 8},
        {"-.5", -0.5},
        {"+3", 3},
        {"5.", 5},
        {"5.e2", 500},
        {"1E+3", 1000},
        {"1e", 1},
        {"1e+", 1},
        {"1e-x", 1},
        {".", 0},
        {"-", 0},
        {"+", 0},
        {"", 0},
        {"   ", 0},
        {"- 5", 0},
        {"+.e5", 0},
        {"0x1A", 0},
        {"1,5", 1},
        {"inf", 0},
        {"nan", 0},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0},
        {"1e99999999999999999999999", inf},
        {"0.000e99999999999999999999999", 0},
        {"0.1", 0.1},
        {"0.30000000000000004", 0.1 + 0.2},
        {"9007199254740993", 9007199254740992.0},  // a tie, to even
        {"\xC2\xA0"
         "5",
         0},  // only ASCII white space is skipped
        {"1.5e3e4", 1500},
        {"00012", 12},
        {"2.2250738585072011e-308", 2.2250738585072009e-308},
        {"4.9e-324", std::numeric_limits<double>::denorm_min()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_number_lenient(c.text), c.value);
    }
}

TEST(ParseNumberLenient, KeepsTheSignOfZeros) {
    const char* const kNegativeZeros[] = {"-0", "-0.0", "-1e-400", "-.0e5"};
    for (const char* text : kNegativeZeros) {
        SCOPED_TRACE(text);
        const double v = parse_number_lenient(text);
        // -0.0 compares equal to 0.0, so the sign needs the signbit check below.
        EXPECT_EQ(v, 0.0);
        EXPECT_TRUE(std::signbit(v));
    }
    EXPECT_FALSE(std::signbit(parse_number_lenient("1e-400")));
    // A lone sign is no number; the result is the plain 0 for nothing read, not a negated one.
    EXPECT_FALSE(std::signbit(parse_number_lenient("-")));
}

TEST(ParseNumberLenient, StopsAtTheEndOfTheView) {
    // The digits after the view's end must not be read.
    const char buffer[] = "12345";
    // A view need not end in a zero byte; a parser that relied on one would read 12345.
    EXPECT_EQ(parse_number_lenient(std::string_view(buffer, 2)), 12);
    EXPECT_EQ(parse_number_lenient(std::string_view(buffer, 0)), 0);
}

// Reading stops at the first character that is not a digit, so "1e3" is 1 here where the
// floating-point parser gives 1000. Values too large wrap modulo 2^32 instead of clamping:
// 4294967297 - 4294967296 = 1, and 2147483648 becomes the smallest int32.
TEST(LenientInteger, ReadsLeadingDigitsAndWraps) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"12.7", 12},
        {"1e3", 1},
        {" -40 ms", -40},
        {"\t\n\v\f\r+7", 7},
        {"abc", 0},
        {"-", 0},
        {"", 0},
        {"   ", 0},
        {"+-5", 0},
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"4294967297", 1},
        {"007", 7},
        {"\xC2\xA0"
         "5",
         0},  // only ASCII blanks are skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_i32_lenient(c.text), c.value);
    }
}

TEST(LenientFloat, NarrowsTheLeadingNumberToNearestFloat) {
    EXPECT_EQ(parse_f32_lenient("0.1"), 0.1f);
    EXPECT_EQ(parse_f32_lenient(" -2.5e1x"), -25.0f);
    EXPECT_EQ(parse_f32_lenient("fast"), 0.0f);
    EXPECT_EQ(parse_f32_lenient("1e"), 1.0f);
    // The largest float is about 3.4e38, so 1e39 becomes infinity; 1e-50 lies far below the
    // smallest float and becomes 0.
    EXPECT_EQ(parse_f32_lenient("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(parse_f32_lenient("1e-50"), 0.0f);
}

TEST(ParseF32Text, ReadsFloatsUpTo255Bytes) {
    std::string text = std::string(251, ' ') + "2.75";
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(parse_f32_text(text), 2.75f);
    // At 256 bytes the text is refused as a whole and gives 0; cutting it to 255 would have read
    // 2.7.
    EXPECT_EQ(parse_f32_text(" " + text), 0.0f);
    // Rounded to 32 bits, not kept at 64.
    EXPECT_EQ(parse_f32_text("0.1"), 0.1f);
    EXPECT_EQ(parse_f32_text("3x"), 3.0f);
}

TEST(ParseWhole, TakesOnlyAWholeNumber) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        // An empty optional tells text that is not a number from one that reads as 0.
        std::optional<double> value;
    };
    // Going out of range still counts as a number: 1e999 is infinity and 1e-999 is 0. One leading
    // sign is allowed, white space at either end is not.
    const Case kCases[] = {
        {"1.5", 1.5},
        {"+1.5", 1.5},
        {"-2e3", -2000.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e999", kInf},
        {"-1e999", -kInf},
        {"1e-999", 0.0},
        {"inf", kInf},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_whole_f64(c.text), c.value);
    }
    // A NaN does not equal itself, so it cannot stand in the table above.
    EXPECT_TRUE(std::isnan(*parse_whole_f64("nan")));
    // Rounded once, to the float itself.
    EXPECT_EQ(parse_whole_f32("0.1"), 0.1f);
    EXPECT_EQ(parse_whole_f32("1e39"), std::numeric_limits<float>::infinity());
}

}  // namespace
}  // namespace kr::platform
