#pragma once

#include <functional>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kr::assets {

// An ordered list of (key, value) texts: a record's extra fields, a generic
// record's fields. Keys match with ASCII letters folded to one case and
// every other byte compared exactly.
using FieldList = std::vector<std::pair<std::string, std::string>>;

// Whether two field keys name the same field: same length, ASCII letters
// compared without regard to case, every other byte exactly.
bool field_key_equals(std::string_view a, std::string_view b);

// Removes every pair whose key equals the key; the rest keep their order.
void remove_named_fields(FieldList& fields, std::string_view key);

// Replaces every pair of the key with one (key, value) pair at the end, so the
// last setting wins and its spelling of the key is the one kept.
void set_field(FieldList& fields, std::string key, std::string value);

// One word in the float grammar of the standard text-to-number conversion
// (an optional sign, digits with an optional point and at least one digit, an
// optional complete exponent, or inf, infinity and nan in any case), rounded
// once to the nearest 32-bit float; none for any other text.
std::optional<float> parse_float_word(std::string_view word);

// The numbers of a field's value text: the words between runs of Unicode
// white space that read as floats (decimal, or inf/infinity/nan in any case,
// each with an optional sign), rounded to the nearest 32-bit float. Words
// that do not read are skipped.
std::vector<float> parse_float_words(std::string_view text);

// Splits `text` at runs of Unicode white space and hands every word, in
// order, to `on_word`; malformed UTF-8 counts as no white space.
void for_each_white_space_word(std::string_view text,
                               const std::function<void(std::string_view)>& on_word);

}  // namespace kr::assets
