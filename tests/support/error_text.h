#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The error texts of the data-notation readers: "l:c: message" or
// "l:c-l:c: message", lines and columns counted from 1.
namespace kr::test {

struct TextPosition {
    std::size_t line = 0;
    std::size_t col = 0;
};

struct ErrorText {
    TextPosition start;
    TextPosition end;
    std::string message;
};

namespace error_text_detail {

// Digits at `pos` as a number; none when there are none.
inline std::optional<std::size_t> number_at(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    std::size_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9) {
        value = value * 10 + static_cast<std::size_t>(text[pos] - '0');
        ++pos;
    }
    if (pos == start) {
        return std::nullopt;
    }
    return value;
}

inline std::optional<TextPosition> position_at(std::string_view text, std::size_t& pos) {
    const auto line = number_at(text, pos);
    if (!line || pos >= text.size() || text[pos] != ':') {
        return std::nullopt;
    }
    ++pos;
    const auto col = number_at(text, pos);
    if (!col) {
        return std::nullopt;
    }
    return TextPosition{*line, *col};
}

}  // namespace error_text_detail

// Splits an error text into its span and message; none when the text has
// another form. The two-ended span is only used when its ends differ.
inline std::optional<ErrorText> split_error_text(std::string_view text) {
    using error_text_detail::position_at;
    std::size_t pos = 0;
    const auto start = position_at(text, pos);
    if (!start || start->line == 0 || start->col == 0) {
        return std::nullopt;
    }
    ErrorText out{*start, *start, {}};
    if (pos < text.size() && text[pos] == '-') {
        ++pos;
        const auto end = position_at(text, pos);
        if (!end) {
            return std::nullopt;
        }
        const bool after =
            end->line > start->line || (end->line == start->line && end->col > start->col);
        if (!after) {
            return std::nullopt;
        }
        out.end = *end;
    }
    if (text.substr(pos, 2) != ": ") {
        return std::nullopt;
    }
    out.message = std::string(text.substr(pos + 2));
    return out;
}

}  // namespace kr::test
