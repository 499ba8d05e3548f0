#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kr::ron {

// A place in a text: line and column counted from 1. The column counts
// characters (code points), not bytes, since the last line feed.
struct Position {
    std::size_t line = 1;
    std::size_t col = 1;

    std::string to_string() const;  // "l:c"
    bool operator==(const Position&) const = default;
};

// The stretch of text at which reading stopped.
struct Span {
    Position start;
    Position end;

    std::string to_string() const;  // "l:c-l:c", or "l:c" when both ends are equal
    bool operator==(const Span&) const = default;
};

enum class ErrorCode {
    message,  // `text` is the whole message

    eof,
    expected_attribute,
    expected_attribute_end,
    no_such_extension,  // `name`
    trailing_characters,

    unexpected_char,  // `ch`
    unclosed_block_comment,
    unclosed_line_comment,
    exceeded_recursion_limit,

    expected_comma,
    expected_colon,
    expected_array,
    expected_array_end,
    expected_map,
    expected_map_end,
    expected_struct_like,            // `name`: the record, or empty for a tuple
    expected_struct_like_end,        // also the end of `Some(`
    expected_different_struct_name,  // `name` expected, `found` written
    expected_struct_name,            // `name`: explicit_struct_names and none written
    expected_option,
    expected_raw_value,

    expected_identifier,
    suggest_raw_identifier,  // `name`

    expected_boolean,
    expected_integer,
    expected_float,
    float_underscore,
    underscore_at_beginning,
    invalid_integer_digit,  // `ch`, `base`
    integer_out_of_bounds,
    expected_char,
    expected_byte_literal,
    expected_string,
    expected_string_end,
    expected_byte_string,
    invalid_escape,  // `text`: which escape went wrong

    invalid_length,          // `count` found, `text` what was expected
    no_such_struct_field,    // `name`, `expected`, `outer` (the record)
    missing_struct_field,    // `name`, `outer`
    duplicate_struct_field,  // `name`, `outer`
    no_such_enum_variant,    // `name`, `expected`, `outer` (the enum)
};

// A value nested past the levels a reader or writer allows: the notation's
// own words for it, which the readers of definitions and of every other file
// give alike.
inline constexpr std::string_view kRecursionLimitText =
    "Exceeded recursion limit, try increasing `recursion_limit` and using `stack_guard` to "
    "protect against a stack overflow";

// A reading failure: what went wrong, with the details its message needs, and
// where reading stopped.
struct Error {
    ErrorCode code = ErrorCode::message;
    std::string name;
    std::string found;
    std::optional<std::string> outer;
    std::vector<std::string> expected;
    std::string text;
    std::size_t count = 0;
    char32_t ch = 0;
    unsigned base = 0;
    Span span;
    // Names the expected record bare ("struct Settings") where it is
    // otherwise quoted ("struct `Settings`"), for a file whose messages name
    // their records that way.
    bool bare_record_name = false;

    std::string message() const;
    std::string to_string() const;  // "{span}: {message}"
};

// Errors that carry details; the reader stamps the span when it raises them
// (`Reader::fail`).
Error make_error(ErrorCode code);
Error message_error(std::string text);
Error unknown_field_error(std::string_view field, std::span<const std::string_view> expected);
Error missing_field_error(std::string_view field);
Error duplicate_field_error(std::string_view field);
Error unknown_variant_error(std::string_view variant, std::span<const std::string_view> expected,
                            std::string_view enum_name);
Error invalid_length_error(std::size_t found, std::string_view expected);
Error struct_name_error(std::string_view expected, std::string_view found);

// Gives an unknown-, missing- or duplicate-field error that names no record
// yet the record name; every other error passes unchanged.
Error attach_record_name(Error error, std::string_view record);

// How messages write a name: `name`, `r#name` for one that only the raw form
// can hold, else the quoted text followed by "_[invalid identifier]".
std::string format_name(std::string_view name);
// The text as a double-quoted string with its special characters escaped.
std::string quote_text(std::string_view text);
// A file's own text named in a message of one line: as it is, or quoted as
// quote_text does where it holds a control character (a line break would
// break the message).
std::string one_line_text(std::string_view text);
// A list of expected names: "there are no {kind}", "expected `a` instead",
// "expected either `a` or `b` instead", "expected one of `a`, `b`, or `c` instead".
std::string expected_names_text(std::span<const std::string> names, std::string_view kind);
// "zero elements", "one element", "{n} elements".
std::string element_count_text(std::size_t count);

}  // namespace kr::ron
