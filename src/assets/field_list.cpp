/*
 * Edits ordered key and value lists and turns value texts into floats. parse_float_words splits a
 * text with for_each_white_space_word and keeps each word that parse_float_word accepts. That
 * parser first checks the whole word against its own grammar and only then lets from_chars compute
 * the value. The list functions share field_key_equals, so removing and setting a field agree on
 * which keys are the same.
 */
#include "assets/field_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/utf8.h"
#include "ron/unicode.h"

namespace kr::assets {

namespace {

// The length in bytes of the Unicode white-space character that starts at
// pos, or 0 when none does.
std::size_t white_space_length(std::string_view text, std::size_t pos) {
    const Decoded d = decode_utf8(text, pos);
    return is_white_space(d.cp) ? d.len : 0;
}

}  // namespace

std::optional<float> parse_float_word(std::string_view word) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < word.size() && (word[pos] == '+' || word[pos] == '-')) {
        negative = word[pos] == '-';
        ++pos;
    }
    const std::string_view body = word.substr(pos);
    if (equals_ignore_ascii_case(body, "inf") || equals_ignore_ascii_case(body, "infinity")) {
        const float inf = std::numeric_limits<float>::infinity();
        return negative ? -inf : inf;
    }
    if (equals_ignore_ascii_case(body, "nan")) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // The sign is applied to nan as well, where it changes only the sign bit.
        return negative ? -nan : nan;
    }

    const std::size_t int_start = pos;
    pos = platform::skip_digits(word, pos);
    const std::string_view int_digits = word.substr(int_start, pos - int_start);
    std::string_view frac_digits;
    if (pos < word.size() && word[pos] == '.') {
        const std::size_t frac_start = pos + 1;
        pos = platform::skip_digits(word, frac_start);
        frac_digits = word.substr(frac_start, pos - frac_start);
    }
    // One side of the point may be empty, so "5." and ".5" pass, while "." and a lone sign do not.
    if (int_digits.empty() && frac_digits.empty()) {
        return std::nullopt;
    }
    std::string_view exponent;
    if (pos < word.size() && (word[pos] == 'e' || word[pos] == 'E')) {
        const std::size_t exp_start = pos + 1;
        std::size_t digits_start = exp_start;
        if (digits_start < word.size() &&
            (word[digits_start] == '+' || word[digits_start] == '-')) {
            ++digits_start;
        }
        pos = platform::skip_digits(word, digits_start);
        // An exponent mark needs digits: from_chars would read "1e" as 1 and stop before the e,
        // but here the whole word is refused.
        if (pos == digits_start) {
            return std::nullopt;
        }
        // The slice keeps the exponent's sign, which decides between overflow and underflow below.
        exponent = word.substr(exp_start, pos - exp_start);
    }
    if (pos != word.size()) {
        return std::nullopt;
    }

    // from_chars takes no plus sign but everything else of the shape, and
    // rounds to the nearest float in one step (no detour through double,
    // which could round twice).
    const std::size_t number_start = word[0] == '+' ? 1 : 0;
    float value = 0.0f;
    const auto [end, ec] =
        std::from_chars(word.data() + number_start, word.data() + word.size(), value);
    // This one code covers both too large and too small, and value is left unchanged, so the
    // digits must tell which it was. "1e50" becomes infinity, "1e-60" becomes 0, and "-1e-60"
    // becomes negative zero.
    if (ec == std::errc::result_out_of_range) {
        value = platform::magnitude_above_one(int_digits, frac_digits, exponent)
                    ? std::numeric_limits<float>::infinity()
                    : 0.0f;
        return negative ? -value : value;
    }
    if (ec != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

bool field_key_equals(std::string_view a, std::string_view b) {
    return equals_ignore_ascii_case(a, b);
}

void remove_named_fields(FieldList& fields, std::string_view key) {
    std::erase_if(fields, [&](const auto& field) { return field_key_equals(field.first, key); });
}

void set_field(FieldList& fields, std::string key, std::string value) {
    // Removing first also clears duplicates: setting a to 4 in (A,1), (B,2), (a,3) leaves (B,2),
    // (a,4).
    remove_named_fields(fields, key);
    fields.emplace_back(std::move(key), std::move(value));
}

void for_each_white_space_word(std::string_view text,
                               const std::function<void(std::string_view)>& on_word) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (const std::size_t blank = white_space_length(text, pos); blank > 0) {
            pos += blank;
            continue;
        }
        const std::size_t start = pos;
        // A byte inside a multi-byte character never decodes as white space,
        // so stepping bytewise finds the same word end.
        while (pos < text.size() && white_space_length(text, pos) == 0) {
            ++pos;
        }
        // The word is never empty, since a non-blank character starts it. It is a view into text
        // and is valid only as long as that text.
        on_word(text.substr(start, pos - start));
    }
}

std::vector<float> parse_float_words(std::string_view text) {
    std::vector<float> numbers;
    for_each_white_space_word(text, [&](std::string_view word) {
        if (const std::optional<float> value = parse_float_word(word)) {
            numbers.push_back(*value);
        }
    });
    return numbers;
}

}  // namespace kr::assets
