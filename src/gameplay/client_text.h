#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gameplay/script_text.h"

// The client's texts handled the way the earlier game's scripts did: lists
// are one text with TAB or line feed between the fields, and every index,
// start and count is in characters (a malformed UTF-8 byte is one). None of
// these fails: a position out of range gives an empty or shortened result.
namespace kr::gameplay {

// A field's bytes [start, end) inside its text, separators excluded.
using FieldRange = std::pair<std::size_t, std::size_t>;

// clean_text is strip_control_chars (script_text.h); truncate_chars is
// take_chars.

// The readable part of a text with a tag prefix (byte 1, the identifier,
// one blank); any other text unchanged. A prefix without a blank leaves
// nothing readable.
std::string detag_text(std::string_view text);

// The fields between TABs and line feeds; the empty text has one empty field.
std::vector<FieldRange> split_fields(std::string_view text);
std::string text_field(std::string_view text, std::size_t index);
// Replaces field `index`; past the last field, TABs are added up to it.
std::string set_text_field(std::string_view text, std::size_t index, std::string_view value);

// Characters before the first occurrence of the needle, -1 when absent; an
// empty needle is found at 0.
std::int64_t find_text(std::string_view text, std::string_view needle);
// From the last occurrence of the character to the end; empty when absent.
std::string text_from_last(std::string_view text, char32_t c);
// char_range with start and count read as script integers; a negative one
// gives the empty text.
std::string sub_text(std::string_view text, std::string_view start, std::string_view count);
std::string char_range(std::string_view text, std::size_t start, std::size_t count);

// Without its tags: a "<" up to the next ">". An unclosed "<" stays.
std::string strip_markup(std::string_view text);
// Without blanks, TABs and line feeds at both ends; carriage return stays.
std::string trim_blanks(std::string_view text);
std::string repeat_char(std::size_t count, std::optional<char32_t> c);

// Row a goes first when its field k reads as the greater number (a field
// that is not a number reads as 0).
bool compare_rows_by_number(std::string_view a, std::string_view b, std::size_t k);
// Larger numbers first; rows with equal numbers keep their order.
void sort_rows_by_number(std::vector<std::string>& rows, std::size_t k);

}  // namespace kr::gameplay
