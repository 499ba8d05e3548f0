/*
 * Text helpers for rows of fields split at TAB or line feed, for markup and tags, and for
 * positions counted in characters. The field functions share split_fields, so they agree on where
 * a field starts and ends. They work on byte offsets, while find_text, sub_text and char_range
 * count UTF-8 characters, so the two kinds of position must not be mixed. Results are returned as
 * new strings and the input is left unchanged, apart from sort_rows_by_number, which reorders its
 * rows in place.
 */
#include "gameplay/client_text.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/utf8.h"

namespace kr::gameplay {

namespace {

// The byte offset after the first n characters (the text's size when it is
// shorter).
std::size_t skip_chars(std::string_view text, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < text.size(); ++i) {
        pos += decode_utf8(text, pos).len;
    }
    return pos;
}

}  // namespace

// A leading \x01 marks a tag that runs to the first blank: "\x01ab hello" gives "hello". A tag
// without a blank after it leaves nothing, and unmarked text comes back whole.
std::string detag_text(std::string_view text) {
    if (text.empty() || text[0] != '\x01') {
        return std::string(text);
    }
    const std::size_t blank = text.find(' ', 1);
    if (blank == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(blank + 1));
}

std::vector<FieldRange> split_fields(std::string_view text) {
    // TAB and line feed are ASCII, so a byte scan never splits a character.
    std::vector<FieldRange> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t' || text[i] == '\n') {
            fields.emplace_back(start, i);
            start = i + 1;
        }
    }
    // The last field has no separator after it, so n separators give n + 1 fields and an empty
    // text gives one empty field. "a\t\tb" yields the ranges 0-1, 2-2 and 3-4, with the end
    // exclusive.
    fields.emplace_back(start, text.size());
    return fields;
}

std::string text_field(std::string_view text, std::size_t index) {
    const std::vector<FieldRange> fields = split_fields(text);
    // A missing field reads the same as an empty one; callers that must tell them apart check the
    // size of split_fields.
    if (index >= fields.size()) {
        return {};
    }
    const auto [start, end] = fields[index];
    return std::string(text.substr(start, end - start));
}

std::string set_text_field(std::string_view text, std::size_t index, std::string_view value) {
    const std::vector<FieldRange> fields = split_fields(text);
    std::string out;
    if (index < fields.size()) {
        const auto [start, end] = fields[index];
        out.append(text.substr(0, start));
        out.append(value);
        out.append(text.substr(end));
        return out;
    }
    out.append(text);
    // Pads with empty fields up to the index: for "a\tb" and index 4 there are two fields, so 4 -
    // 2 + 1 = 3 TABs are added and the value lands in field 4.
    out.append(index - fields.size() + 1, '\t');
    out.append(value);
    return out;
}

std::int64_t find_text(std::string_view text, std::string_view needle) {
    const std::size_t at = text.find(needle);
    if (at == std::string_view::npos) {
        return -1;
    }
    // Converts the byte offset to characters: an "a" after one two-byte character is at 1, not 2.
    return static_cast<std::int64_t>(count_chars(text.substr(0, at)));
}

std::string text_from_last(std::string_view text, char32_t c) {
    std::string encoded;
    append_utf8(encoded, c);
    const std::size_t at = text.rfind(encoded);
    if (at == std::string_view::npos) {
        return {};
    }
    // The character itself is part of the result: "a/b/c" with '/' gives "/c".
    return std::string(text.substr(at));
}

std::string sub_text(std::string_view text, std::string_view start, std::string_view count) {
    const std::int32_t from = parse_int_text(start);
    const std::int32_t n = parse_int_text(count);
    // Negative numbers must stop here, since the casts below would turn them into huge unsigned
    // counts.
    if (from < 0 || n < 0) {
        return {};
    }
    return char_range(text, static_cast<std::size_t>(from), static_cast<std::size_t>(n));
}

std::string char_range(std::string_view text, std::size_t start, std::size_t count) {
    return take_chars(text.substr(skip_chars(text, start)), count);
}

std::string strip_markup(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('<', pos);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, open - pos));
        const std::size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) {
            // A '<' that is never closed is ordinary text, so "a < b" is kept as it is.
            out.append(text.substr(open));
            break;
        }
        pos = close + 1;
    }
    return out;
}

std::string trim_blanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_space_tab_or_newline(text[begin])) {
        ++begin;
    }
    // Stopping at begin keeps the length from going negative when the text is nothing but blanks.
    while (end > begin && is_space_tab_or_newline(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string repeat_char(std::size_t count, std::optional<char32_t> c) {
    std::string out;
    if (!c) {
        return out;
    }
    std::string one;
    append_utf8(one, *c);
    out.reserve(one.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out.append(one);
    }
    return out;
}

bool compare_rows_by_number(std::string_view a, std::string_view b, std::size_t k) {
    // Numbers are compared, not texts, so 10 comes before 9. The strict > is false for equal
    // values in both directions, as std::stable_sort requires of its comparison.
    return platform::parse_number_lenient(text_field(a, k)) >
           platform::parse_number_lenient(text_field(b, k));
}

void sort_rows_by_number(std::vector<std::string>& rows, std::size_t k) {
    std::stable_sort(rows.begin(), rows.end(), [k](const std::string& a, const std::string& b) {
        return compare_rows_by_number(a, b, k);
    });
}

}  // namespace kr::gameplay
