/*
 * Writes numbers in one fixed layout and reads them back in two ways: strict, where the whole text
 * must be a number, and lenient, where only a leading number counts and its absence gives 0. The
 * formatter lets to_chars do the rounding in scientific form, then lays the digits out itself. The
 * lenient readers share one step past white space and sign; the floating one rebuilds a plain text
 * for from_chars, and the float readers narrow its double. No state is kept between calls.
 */
#include "platform/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include "platform/ascii.h"
#include "platform/panic.h"

namespace kr::platform {

namespace {

constexpr int kMaxSignificantDigits = 65532;

// Removes trailing zeros after a point, then the point if nothing follows it.
void trim_fraction_zeros(std::string& text) {
    // Without a point the zeros belong to the integer: "100" must stay "100".
    if (text.find('.') == std::string::npos) {
        return;
    }
    // The point found above stops the loop, so the text never runs empty: "2.000" becomes "2."
    // here and "2" below.
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
}

// from_chars takes no "+", so one is skipped here, unless a second sign
// follows it. A value out of range is still a clear number: strtod gives
// its infinity or zero of the right sign.
template <typename T>
std::optional<T> parse_whole(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars takes a "-" itself, so without this test "+-5" would read as -5.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    T value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Tested before the error code, because an out-of-range number still moves end past its last
    // character: "1e999x" is refused here, while "1e999" goes on to strtod.
    if (end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        // strtod needs a terminated string, which a string_view does not promise, hence the copy.
        return static_cast<T>(std::strtod(std::string(text).c_str(), nullptr));
    }
    if (ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string format_number_g(double x, int n) {
    // Checked first, so a bad count panics even when x is infinite or not a number.
    if (n < 0 || n > kMaxSignificantDigits) {
        panic("format_number_g: digit count out of range");
    }
    if (std::isnan(x)) {
        return std::signbit(x) ? "-1.#IND" : "1.#QNAN";
    }
    if (std::isinf(x)) {
        return x < 0 ? "-1.#INF" : "1.#INF";
    }
    if (x == 0) {
        // Both zeros compare equal to 0; only the sign bit tells them apart.
        return std::signbit(x) ? "-0" : "0";
    }
    const int p = n == 0 ? 1 : n;

    // to_chars rounds exactly from the binary value, ties to even, whatever
    // the locale or the rounding mode. The decimal exponent is read after the
    // rounding, so 999999.5 switches to the exponent form.
    std::string sci(static_cast<std::size_t>(p) + 16, '\0');
    // One digit before the point and p - 1 after it make p significant digits. The 16 spare bytes
    // take the sign, the point and an exponent such as "e-308".
    const auto [end, ec] =
        std::to_chars(sci.data(), sci.data() + sci.size(), x, std::chars_format::scientific, p - 1);
    if (ec != std::errc()) {
        panic("format_number_g: conversion buffer too small");
    }
    sci.resize(static_cast<std::size_t>(end - sci.data()));

    const bool negative = sci[0] == '-';
    const std::size_t e_pos = sci.find('e');
    std::string digits;
    digits.reserve(static_cast<std::size_t>(p));
    // Collects the bare digits: with p = 6, 1500 is "1.50000e+03", which leaves "150000" and the
    // exponent 3.
    for (std::size_t i = negative ? 1 : 0; i < e_pos; ++i) {
        if (sci[i] != '.') {
            digits += sci[i];
        }
    }
    int exponent = 0;
    const char* exp_begin = sci.data() + e_pos + 1;
    // The integer from_chars takes a "-" but no "+".
    if (*exp_begin == '+') {
        ++exp_begin;
    }
    std::from_chars(exp_begin, sci.data() + sci.size(), exponent);

    std::string out = negative ? "-" : "";
    // With p = 6, 1234567 has the digits 123457 and exponent 6, so it becomes "1.23457e+006";
    // 0.0001 has exponent -4 and stays "0.0001".
    if (exponent < -4 || exponent >= p) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        // Must come before the exponent is added: afterwards "1.5e+010" would lose the last zero
        // of its exponent.
        trim_fraction_zeros(out);
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        const std::string magnitude = std::to_string(std::abs(exponent));
        out.append(magnitude.size() < 3 ? 3 - magnitude.size() : 0, '0');
        out += magnitude;
        return out;
    }
    // The fixed form rounds at the same decimal place as the scientific text,
    // so its digits are the same digits laid out around the point.
    if (exponent >= 0) {
        // exponent is below p here, so the digits always fill the integer part. "150000" with
        // exponent 3 gives "1500.00", trimmed to "1500".
        const std::size_t int_len = static_cast<std::size_t>(exponent) + 1;
        out.append(digits, 0, int_len);
        if (digits.size() > int_len) {
            out += '.';
            out.append(digits, int_len);
        }
    } else {
        out += "0.";
        // 0.00123 has exponent -3, so two zeros follow the point before its digits.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    trim_fraction_zeros(out);
    return out;
}

std::string format_f64(double x) {
    return format_number_g(x, 6);
}

std::string format_f32(float x) {
    return format_number_g(static_cast<double>(x), 6);
}

LenientNumberStart lenient_number_start(std::string_view text) {
    LenientNumberStart start;
    std::size_t& pos = start.pos;
    while (pos < text.size() && is_ascii_space(text[pos])) {
        ++pos;
    }
    // Takes a single sign, so in "+-5" the number would start at the second sign and the lenient
    // readers give 0.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        start.negative = text[pos] == '-';
        ++pos;
    }
    return start;
}

float parse_f32_text(std::string_view text) {
    // Length alone decides: 256 bytes give 0 even when a number leads them.
    if (text.size() >= kScriptLongText) {
        return 0.0f;
    }
    return static_cast<float>(parse_number_lenient(text));
}

double parse_number_lenient(std::string_view text) {
    auto [pos, negative] = lenient_number_start(text);
    const std::size_t int_start = pos;
    pos = skip_digits(text, pos);
    const std::string_view int_digits = text.substr(int_start, pos - int_start);
    std::string_view frac_digits;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t frac_start = pos + 1;
        pos = skip_digits(text, frac_start);
        frac_digits = text.substr(frac_start, pos - frac_start);
    }
    // The sign is dropped here: "-." gives plain 0, whereas "-0" gives negative zero.
    if (int_digits.empty() && frac_digits.empty()) {
        return 0.0;
    }
    std::string_view exponent;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t digits_start = pos + 1;
        if (digits_start < text.size() &&
            (text[digits_start] == '+' || text[digits_start] == '-')) {
            ++digits_start;
        }
        const std::size_t exp_end = skip_digits(text, digits_start);
        // An exponent without digits is left out, so "2e+" reads as 2. The kept text includes its
        // sign: "-5" for "1e-5".
        if (exp_end > digits_start) {
            exponent = text.substr(pos + 1, exp_end - pos - 1);
        }
    }

    // Lay the prefix out in the one shape the conversion surely takes
    // ("5." and ".5" become "5" and "0.5"); the sign is applied afterwards.
    std::string number(int_digits.empty() ? std::string_view("0") : int_digits);
    if (!frac_digits.empty()) {
        number += '.';
        number += frac_digits;
    }
    if (!exponent.empty()) {
        number += 'e';
        number += exponent;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars reports too large and too small with the same code and leaves value unchanged, so
    // the digits must decide: "1e999" gives infinity, "1e-999" zero.
    if (ec == std::errc::result_out_of_range) {
        value = magnitude_above_one(int_digits, frac_digits, exponent)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

float parse_f32_lenient(std::string_view text) {
    return static_cast<float>(parse_number_lenient(text));
}

std::int32_t parse_i32_lenient(std::string_view text) {
    auto [pos, negative] = lenient_number_start(text);
    // Unsigned arithmetic: an overlong number wraps instead of overflowing.
    std::uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // "4294967297" wraps to 1.
        value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
    }
    if (negative) {
        // Negating modulo 2^32 keeps the lowest value exact: for "-2147483648", 2147483648 negates
        // to itself and converts to -2147483648.
        value = 0u - value;
    }
    return static_cast<std::int32_t>(value);
}

std::size_t skip_digits(std::string_view text, std::size_t pos) {
    // A pos at the end comes back unchanged, as for the empty fraction of "5.".
    while (pos < text.size() && is_ascii_digit(text[pos])) {
        ++pos;
    }
    return pos;
}

bool magnitude_above_one(std::string_view int_digits, std::string_view frac_digits,
                         std::string_view exponent) {
    // The number without its exponent lies below 10^order and at least at 10^(order - 1): "00123"
    // gives 3, and the fraction "0045" gives -2.
    std::int64_t order = 0;
    if (const std::size_t first = int_digits.find_first_not_of('0');
        first != std::string_view::npos) {
        order = static_cast<std::int64_t>(int_digits.size() - first);
    } else if (const std::size_t first_frac = frac_digits.find_first_not_of('0');
               first_frac != std::string_view::npos) {
        order = -static_cast<std::int64_t>(first_frac);
    } else {
        return false;  // zero, whatever the exponent
    }
    std::int64_t exp = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) {
        negative = exponent[i] == '-';
        ++i;
    }
    for (; i < exponent.size(); ++i) {
        // The cap keeps an exponent of any length from overflowing.
        exp = std::min<std::int64_t>(exp * 10 + (exponent[i] - '0'), 1'000'000'000);
    }
    // 123 with exponent "400" gives 403, so true; 0.0045 with "-400" gives -402, so false.
    return order + (negative ? -exp : exp) > 0;
}

std::optional<float> parse_whole_f32(std::string_view text) {
    // Parsing directly as float rounds once; parse_f32_lenient rounds to double first and then to
    // float.
    return parse_whole<float>(text);
}

std::optional<double> parse_whole_f64(std::string_view text) {
    return parse_whole<double>(text);
}

}  // namespace kr::platform
