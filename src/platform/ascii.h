#pragma once

#include <charconv>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Names, keys and tags across the game compare with only the ASCII letters
// folded: two texts are equal when they have the same length in bytes and the
// same bytes once A to Z read as a to z. Nothing is trimmed and no other
// letter is folded, so the comparison never depends on the locale.
namespace kr {

constexpr char to_ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string to_ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = to_ascii_lower(c);
    }
    return out;
}

// C white space, as isspace reads it in the "C" locale: blank, tab, line
// feed, vertical tab, form feed and carriage return.
constexpr bool is_ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// The narrower blanks that separate the earlier game's words: blank, tab and
// line feed only.
constexpr bool is_space_tab_or_newline(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// A letter, a digit or "_": the ASCII characters of names in the notation and
// in the earlier game's scripts.
constexpr bool is_ascii_word_char(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '_';
}

// The value of an ASCII hexadecimal digit in either case, or -1.
constexpr int ascii_hex_value(char c) {
    if (is_ascii_digit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The lower-case hexadecimal digits of v, with no prefix and no leading zero.
inline void append_ascii_hex(std::string& out, std::uint64_t v) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, v, 16).ptr;
    out.append(digits, end);
}

constexpr bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_ascii_lower(a[i]) != to_ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

constexpr bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equals_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

constexpr bool ends_with_ignore_ascii_case(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equals_ignore_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

// Orders two texts by code point with ASCII capitals folded to lower case; a
// prefix orders before the longer text. Byte order of UTF-8 is code point
// order, and folding touches only ASCII.
constexpr std::strong_ordering compare_ignore_ascii_case(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<unsigned char>(to_ascii_lower(a[i]));
        const auto cb = static_cast<unsigned char>(to_ascii_lower(b[i]));
        if (ca != cb) {
            return ca <=> cb;
        }
    }
    return a.size() <=> b.size();
}

// The integer at the front of a text: C white space (blank, tab to carriage
// return), an optional sign, then decimal digits up to the first other byte.
// The magnitude stops at `limit` instead of overflowing. None when no digit
// follows.
constexpr std::optional<std::int64_t> leading_integer(std::string_view text,
                                                      std::int64_t limit = std::int64_t{1} << 62) {
    std::size_t i = 0;
    while (i < text.size() && is_ascii_space(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t first_digit = i;
    std::int64_t value = 0;
    for (; i < text.size() && is_ascii_digit(text[i]); ++i) {
        const int digit = text[i] - '0';
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    if (i == first_digit) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace kr
