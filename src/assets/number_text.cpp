#include "assets/number_text.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/decimal_text.h"

namespace kr::assets {

namespace {

// Moves pos past a run of digits; answers whether there was at least one.
bool take_digits(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    pos = platform::skip_digits(text, pos);
    return pos > start;
}

// Every piece must be accepted, in order; the first refusal ends the split.
template <std::size_t N>
std::optional<std::array<NumberText, N>> split_number_texts(std::string_view text) {
    std::vector<NumberText> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = text.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        std::optional<NumberText> piece = check_number_text(text.substr(start, end - start));
        if (!piece || pieces.size() == N) {
            return std::nullopt;
        }
        pieces.push_back(std::move(*piece));
        if (blank == std::string_view::npos) {
            break;
        }
        start = blank + 1;
    }
    if (pieces.size() != N) {
        return std::nullopt;
    }
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<NumberText, N>{std::move(pieces[I])...};
    }
    (std::make_index_sequence<N>{});
}

template <std::size_t N>
std::string join_number_texts(const std::array<NumberText, N>& numbers) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += numbers[i].text();
    }
    return out;
}

}  // namespace

std::optional<NumberText> check_number_text(std::string_view text) {
    // Shape: -?digits(.digits)?([eE][+-]?digits)?, nothing else.
    std::size_t pos = 0;
    if (pos < text.size() && text[pos] == '-') {
        ++pos;
    }
    const std::size_t int_start = pos;
    if (!take_digits(text, pos)) {
        return std::nullopt;
    }
    const std::size_t int_len = pos - int_start;
    bool fractional = false;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (!take_digits(text, pos)) {
            return std::nullopt;
        }
        fractional = true;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            ++pos;
        }
        if (!take_digits(text, pos)) {
            return std::nullopt;
        }
        fractional = true;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }

    // "01" and "-07" would read differently elsewhere (octal, or refused).
    if (int_len > 1 && text[int_start] == '0') {
        return std::nullopt;
    }

    // An integer must fit a signed 64-bit value; from_chars takes the sign.
    if (!fractional) {
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
    }

    // Every text of the shape above is one complete number of the data
    // notation, so no separate reading check is needed here.
    return NumberText(std::string(text));
}

std::string join_triple_text(const TripleText& triple) {
    return join_number_texts(triple);
}

std::string join_quad_text(const QuadText& quad) {
    return join_number_texts(quad);
}

std::optional<TripleText> split_triple_text(std::string_view text) {
    return split_number_texts<3>(text);
}

std::optional<QuadText> split_quad_text(std::string_view text) {
    return split_number_texts<4>(text);
}

ron::ReadResult<NumberText> read_number_text(ron::Reader& reader) {
    KR_TRY(raw, reader.capture_raw_value());
    const std::string_view trimmed = ron::trim_white_space(*raw);
    if (auto number = check_number_text(trimmed)) {
        return std::move(*number);
    }
    return reader.fail(ron::message_error("not a number: " + std::string(trimmed)));
}

Status write_number_text(ron::Writer& writer, const NumberText& number) {
    return writer.raw(number.text());
}

}  // namespace kr::assets
