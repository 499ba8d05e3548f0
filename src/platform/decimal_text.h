#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The project's number texts: the one written form of every number, the
// lenient readers of settings, scripts and definitions, and the scanning
// steps the strict field readers share with them.
namespace kr::platform {

// The one text form of every number the system writes: the C printf %g style
// with n significant digits (n = 0 counts as 1), an exponent of at least three
// digits ("1e+006", "1e-005"), and the fixed texts "1.#INF", "-1.#INF",
// "1.#QNAN" and "-1.#IND" for infinities and not-a-number values. Rounding is
// to nearest from the exact binary value, an exact tie going to the even
// digit. n must be at most 65532.
std::string format_number_g(double x, int n);

// format_number_g with six significant digits.
std::string format_f64(double x);

// The value taken at 32-bit precision, widened exactly, with six digits.
std::string format_f32(float x);

// Reads the number that leads the text after ASCII white space: an optional
// sign, digits with an optional point and fraction (at least one digit in
// all), and an exponent only when it is complete. Everything after it is
// ignored. Gives 0 when no number leads the text; never fails and never
// reads past the text. Rounded to the nearest double; too large gives
// infinity and too small zero, each of the number's sign.
double parse_number_lenient(std::string_view text);

// The whole text as a decimal number: one optional sign ("+" too), digits
// with an optional point and fraction, an optional exponent, or "inf",
// "infinity" and "nan"; nothing may stand before or after it. Rounded once to
// the nearest value of the type; too large gives infinity and too small zero.
// None for any other text, the empty text included.
std::optional<float> parse_whole_f32(std::string_view text);
std::optional<double> parse_whole_f64(std::string_view text);

// The scripts' number reads give 0 for a text of this many bytes or more.
inline constexpr std::size_t kScriptLongText = 256;

// The lenient number at 32-bit precision, as the earlier game's scripts read
// a value; 0 for a long text (kScriptLongText).
float parse_f32_text(std::string_view text);

// Where the lenient readers' number begins: after ASCII white space and one
// optional sign, whose being "-" `negative` tells.
struct LenientNumberStart {
    std::size_t pos = 0;
    bool negative = false;
};
LenientNumberStart lenient_number_start(std::string_view text);

// The number that leads the text (parse_number_lenient), narrowed to the
// nearest 32-bit float; 0 when none does.
float parse_f32_lenient(std::string_view text);

// The integer reading of definition fields: leading ASCII white space, one
// optional sign, then decimal digits up to the first other byte, wrapping
// modulo 2^32. So "12.7" reads 12, "1e3" reads 1, and "abc" or "-" read 0.
std::int32_t parse_i32_lenient(std::string_view text);

// Scanning steps shared by the number parsers of field texts and of console
// and settings texts.

// The position after the run of decimal digits that starts at pos.
std::size_t skip_digits(std::string_view text, std::size_t pos);

// Whether a decimal number, given as its integer digits, fraction digits and
// exponent text (optional sign, digits), lies above one in magnitude. Asked
// only after a conversion reported "out of range", where the value is never
// near one, to tell overflow from underflow.
bool magnitude_above_one(std::string_view int_digits, std::string_view frac_digits,
                         std::string_view exponent);

}  // namespace kr::platform
