#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace kr::game {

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

// A player name made safe for the roster and the score board: leading blanks
// and underscores skipped; controls, apostrophes, commas, full stops and grave
// accents dropped; runs of blanks and underscores kept as their first
// character; at most 16 characters; trailing blanks and underscores removed.
// Works on Unicode characters; each invalid UTF-8 subpart counts as one U+FFFD.
std::string clean_player_name(std::string_view text);

// Orders two texts by code point with ASCII capitals folded to lower case; a
// prefix orders before the longer text.
std::strong_ordering compare_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace kr::game
