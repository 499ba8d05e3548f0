#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "gameplay/server_state.h"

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

// The scripts' integer conversion: leading white space, an optional sign,
// then the digits up to the first other character with 32-bit wrap-around.
// No digits, or a text of 256 bytes or more, give 0.
std::int32_t parse_int_text(std::string_view text);

// Without the characters below 32 and those from 127 to 159.
std::string strip_control_chars(std::string_view text);
// The same, keeping the control characters that occur in `keep`.
std::string strip_control_chars_except(std::string_view text, std::string_view keep);
// Without every character that occurs in `set`.
std::string remove_chars(std::string_view text, std::string_view set);
// How many characters the text holds.
std::size_t count_chars(std::string_view text);
// The first n characters (the whole text when it is shorter); never cuts a
// character in two.
std::string take_chars(std::string_view text, std::size_t n);

// Minutes, ':' and two-digit seconds, the seconds rounded up ("1:01").
std::string format_wait_time(std::uint32_t ms);

// A collected brain: the record's `brains` plus one (1 when unset); nothing
// for a missing player or one that keeps no scores. Also known as add_brain.
void bump_brains_count(std::map<PlayerId, MatchPlayer>& players, PlayerId player);
// `brains` in decimal, read as signed; empty when unset, for a missing player
// or one that keeps no scores. Also known as brains_text.
std::string brains_count_text(const std::map<PlayerId, MatchPlayer>& players, PlayerId player);

// The same operations under the names other callers know them by:
// format_f64_text is platform::format_f64, parse_f64_text is
// platform::parse_number_lenient and parse_f32_text is platform::parse_f32_text.
// truncate_chars is take_chars.
// differs_ignore_ascii_case is !equals_ignore_ascii_case (platform/ascii.h).
// script_value_as_f32 is shell::script_value_as_f32 (shell/setting_text.h),
// beside the settings store's value type.
// read_next_arg_text is net::read_next_arg_text (net/tagged_text.h).

}  // namespace kr::gameplay
