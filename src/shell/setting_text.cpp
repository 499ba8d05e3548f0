/*
 * Turns setting texts into lists and numbers and back, holding no state between calls. The
 * splitters come in two kinds: map rotations and resolutions go through one helper that drops
 * empty pieces, while the splits at a tab, a single blank or a double colon keep them. Both number
 * lists rest on the same strict unsigned parser and differ in what a bad word does: one skips it,
 * the other rejects the whole text.
 */
#include "shell/setting_text.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/utf8.h"
#include "ron/unicode.h"

namespace kr::shell {

namespace {

bool is_ascii_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_ascii_lower(char c) {
    return c >= 'a' && c <= 'z';
}

// Cuts the text at every character for which `is_separator` holds (given the
// decoded code point), dropping empty pieces.
template <typename Pred>
std::vector<std::string> split_dropping_empty(std::string_view text, Pred is_separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Decoded d = decode_utf8(text, pos);
        // Separators are tested as whole code points, so a multi-byte white space cuts cleanly and
        // none of its bytes end up in a piece.
        if (is_separator(d.cp)) {
            if (pos > start) {
                pieces.emplace_back(text.substr(start, pos - start));
            }
            start = pos + d.len;
        }
        pos += d.len;
    }
    if (pos > start) {
        pieces.emplace_back(text.substr(start, pos - start));
    }
    return pieces;
}

}  // namespace

// The order is fixed: bot, name, team. The number is not range-checked, so 3 gives "server.bot.3"
// and -1 gives "server.bot.-1".
std::array<std::string, 3> bot_slot_keys(std::int32_t n) {
    const std::string number = std::to_string(n);
    return {"server.bot." + number, "server.bot_name." + number, "server.bot_team." + number};
}

// Removes every match, not just the first, and keeps the order of the rest.
void remove_text_ignoring_case(std::vector<std::string>& list, std::string_view text) {
    std::erase_if(list,
                  [&](const std::string& entry) { return equals_ignore_ascii_case(entry, text); });
}

std::vector<std::string> split_tab_list(const SettingValue& value) {
    const std::string text = setting_value_to_string(value);
    std::vector<std::string> pieces;
    // Without this an empty value would come back as one empty entry. Empty entries inside a text
    // do stay: "a", two tabs and "b" give "a", "" and "b".
    if (text.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        if (tab == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
}

std::string join_tab_list(std::span<const std::string> items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += '\t';
        }
        out += items[i];
    }
    return out;
}

std::vector<std::string> split_map_rotation(std::string_view text) {
    return split_dropping_empty(text, [](char32_t cp) { return cp == ',' || is_white_space(cp); });
}

// Takes one optional plus and then digits only; a minus, a blank, an empty text or a lone plus
// gives none.
std::optional<std::uint32_t> parse_unsigned_number_text(std::string_view text) {
    std::size_t pos = 0;
    if (pos < text.size() && text[pos] == '+') {
        ++pos;
    }
    if (pos == text.size()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (!is_ascii_digit(text[pos])) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        // Checked after each digit, so the value before the next step fits 32 bits and ten times
        // it cannot overflow 64, however long the text. 4294967295 passes, 4294967296 gives none.
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

std::vector<std::uint32_t> parse_resolution_text(std::string_view text) {
    std::vector<std::uint32_t> numbers;
    for (const std::string& word : split_dropping_empty(text, is_white_space)) {
        // Words that are not numbers are skipped: "1024 x 768" gives 1024 and 768, but "1024x768"
        // is one bad word and gives an empty list.
        if (const auto n = parse_unsigned_number_text(word)) {
            numbers.push_back(*n);
        }
    }
    return numbers;
}

// Only a single space separates here, so a leading, trailing or doubled one makes an empty piece
// and the result is none, as it is for an empty text.
std::optional<std::vector<std::uint32_t>> parse_blank_separated_numbers(std::string_view text) {
    std::vector<std::uint32_t> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', start);
        const std::string_view piece = text.substr(
            start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
        const auto n = parse_unsigned_number_text(piece);
        if (!n) {
            return std::nullopt;
        }
        numbers.push_back(*n);
        if (blank == std::string_view::npos) {
            return numbers;
        }
        start = blank + 1;
    }
}

// Always gives at least one piece. Cuts are found from the left, so "a:::b" gives "a" and ":b".
std::vector<std::string> split_at_double_colon(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = text.find("::", start);
        if (cut == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, cut - start));
        start = cut + 2;
    }
}

std::string snake_case(std::string_view word) {
    std::string out;
    out.reserve(word.size() + 4);
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (is_ascii_upper(c) && i > 0) {
            const char before = word[i - 1];
            const bool lower_after = i + 1 < word.size() && is_ascii_lower(word[i + 1]);
            // An underscore goes before a capital that follows a lower-case letter or digit, or
            // that ends a run of capitals by starting a new word: "HTTPServer2Go" becomes
            // "http_server2_go", while "MaxFPS" becomes "max_fps".
            if (is_ascii_lower(before) || is_ascii_digit(before) ||
                (is_ascii_upper(before) && lower_after)) {
                out += '_';
            }
        }
        out += to_ascii_lower(c);
    }
    return out;
}

std::vector<std::string> snake_case_pieces(const std::vector<std::string>& pieces) {
    std::vector<std::string> out;
    out.reserve(pieces.size());
    for (const std::string& piece : pieces) {
        out.push_back(snake_case(piece));
    }
    return out;
}

float script_value_as_f32(const SettingValue& value) {
    struct Visit {
        float operator()(const SettingValue::Text& t) const {
            return platform::parse_f32_text(t.value);
        }
        float operator()(const SettingValue::Int& i) const {
            // Going through the unsigned type makes negative integers large: -1 becomes
            // 4294967295, which rounds to 4294967296 as a float.
            return static_cast<float>(static_cast<std::uint32_t>(i.value));
        }
        float operator()(const SettingValue::Float& f) const { return f.value; }
    };
    return std::visit(Visit{}, value.v);
}

}  // namespace kr::shell
