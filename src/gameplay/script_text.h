#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the earlier game's scripts wrote and read numbers, and the small text
// clean-ups of names, chat lines and notices. Characters are Unicode scalar
// values; a malformed UTF-8 byte counts as one character.
namespace kr::gameplay {

// A counter in decimal; the empty text for an absent one.
std::string optional_count_text(const std::optional<std::uint32_t>& count);

// At most three decimals, rounded to nearest from the exact binary value (a
// tie to the even digit), trailing zeros and point removed; "0" for a value
// that is not finite and for a result of "-0".
std::string format_script_number(double value);

// The lenient number of the text at 32-bit precision; 0 for a text of 256
// bytes or more.
float parse_f32_text(std::string_view text);

// The scripts' integer conversion: leading white space, an optional sign,
// then the digits up to the first other character with 32-bit wrap-around.
// No digits, or a text of 256 bytes or more, give 0.
std::int32_t parse_int_text(std::string_view text);

// Without the characters below 32 and those from 127 to 159.
std::string strip_control_chars(std::string_view text);
// Without every character that occurs in `set`.
std::string remove_chars(std::string_view text, std::string_view set);
// How many characters the text holds.
std::size_t count_chars(std::string_view text);
// The first n characters (the whole text when it is shorter); never cuts a
// character in two.
std::string take_chars(std::string_view text, std::size_t n);

// Minutes, ':' and two-digit seconds, the seconds rounded up ("1:01").
std::string format_wait_time(std::uint32_t ms);

}  // namespace kr::gameplay
