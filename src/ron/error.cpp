/*
 * Builds RON errors and turns them into readable messages. The factory functions set a code and
 * just the fields that the code's message uses; Error::message later switches on the code and puts
 * those fields into its sentence. Names go through format_name and free text through quote_text,
 * so control characters in them come out escaped. The factories leave the span at its default, and
 * Error::to_string prints whatever span the error holds by then in front of the message.
 * attach_record_name can add the record to a field error after it was made.
 */
#include "ron/error.h"

#include <algorithm>

#include "platform/utf8.h"
#include "ron/unicode.h"

namespace kr::ron {

namespace {

// Escapes one code point the way the messages quote texts and characters;
// `quote` is the delimiter that needs a backslash.
void append_escaped(std::string& out, char32_t cp, char quote) {
    // The characters with a short escape return from here, so the numeric escape further down is
    // left for the other control characters.
    switch (cp) {
        case '\t':
            out += "\\t";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\0':
            out += "\\0";
            return;
        default:
            break;
    }
    // Just the delimiter in use is escaped: an apostrophe stays plain inside double quotes, and a
    // double quote stays plain inside apostrophes.
    if (cp == static_cast<char32_t>(quote)) {
        out += '\\';
        out += quote;
        return;
    }
    // Control characters below 0x20 and 0x7F are escaped without asking; from 0x80 on,
    // needs_unicode_escape decides. Printable ASCII skips that question, so U+0007 is escaped
    // while A is written as it is.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && needs_unicode_escape(cp))) {
        append_unicode_escape(out, cp);
        return;
    }
    append_utf8(out, cp);
}

std::string quote_char(char32_t cp) {
    std::string out = "'";
    append_escaped(out, cp, '\'');
    out += '\'';
    return out;
}

// " in `Record`" when the error names its record or enum.
std::string in_outer(const std::optional<std::string>& outer, std::string_view prefix) {
    if (!outer) {
        // Without an outer name the result is empty, so callers can join it into a sentence with
        // no test of their own. The prefix brings its own spaces.
        return {};
    }
    std::string out(prefix);
    out += format_name(*outer);
    return out;
}

// Sets the code and the name; a caller whose message needs more, such as a list of expected names,
// fills that in afterwards.
Error named_error(ErrorCode code, std::string_view name) {
    Error e = make_error(code);
    e.name = std::string(name);
    return e;
}

// The record an error expects, as its message names it.
std::string record_name(const Error& e) {
    return e.bare_record_name ? e.name : format_name(e.name);
}

// Copies the names, so the error stays valid after the caller's views and the text behind them are
// gone.
std::vector<std::string> to_strings(std::span<const std::string_view> names) {
    return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace

std::string Position::to_string() const {
    return std::to_string(line) + ":" + std::to_string(col);
}

std::string Span::to_string() const {
    if (start == end) {
        return start.to_string();
    }
    return start.to_string() + "-" + end.to_string();
}

std::string format_name(std::string_view name) {
    // Both spellings are tested in one pass, and a flag that has turned false stays false. An
    // empty name fits neither, so it ends in the quoted form.
    bool bare = !name.empty();
    bool raw = !name.empty();
    for (std::size_t i = 0; i < name.size();) {
        const Decoded d = decode_utf8(name, i);
        if (!d.valid) {
            // Malformed UTF-8 rules out both spellings, and what was checked before it no longer
            // matters.
            bare = raw = false;
            break;
        }
        // The first character has a stricter rule than the later ones in the bare form; the raw
        // form has one rule for every position.
        bare = bare && (i == 0 ? is_ident_start(d.cp) : is_ident_continue(d.cp));
        raw = raw && is_raw_identifier_char(d.cp);
        i += d.len;
    }
    // The bare form is tried first, so a name that fits both is written without r#.
    if (bare) {
        return "`" + std::string(name) + "`";
    }
    if (raw) {
        return "`r#" + std::string(name) + "`";
    }
    return quote_text(name) + "_[invalid identifier]";
}

std::string quote_text(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        // Validity is not tested here: the code point that decode_utf8 gives is escaped like any
        // other, and the loop relies on its length being at least 1 to move on.
        const Decoded d = decode_utf8(text, i);
        append_escaped(out, d.cp, '"');
        i += d.len;
    }
    out += '"';
    return out;
}

std::string one_line_text(std::string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        // The cast matters where char is signed: without it the bytes of a character such as é
        // would be negative, count as below 0x20 and force quotes around ordinary text.
        return static_cast<unsigned char>(c) < 0x20 || c == '\x7f';
    });
    return plain ? std::string(text) : quote_text(text);
}

std::string expected_names_text(std::span<const std::string> names, std::string_view kind) {
    switch (names.size()) {
        // Handling zero to two names first means that the list form below has at least three, so
        // names[0] and names.back() exist and differ in position.
        case 0:
            return "there are no " + std::string(kind);
        case 1:
            return "expected " + format_name(names[0]) + " instead";
        case 2:
            return "expected either " + format_name(names[0]) + " or " + format_name(names[1]) +
                   " instead";
        default:
            break;
    }
    std::string out = "expected one of " + format_name(names[0]);
    // The loop stops before the last name, which gets its own "or". For a, b and c it adds just b,
    // giving "expected one of `a`, `b`, or `c` instead".
    for (std::size_t i = 1; i + 1 < names.size(); ++i) {
        out += ", " + format_name(names[i]);
    }
    out += ", or " + format_name(names.back()) + " instead";
    return out;
}

std::string element_count_text(std::size_t count) {
    if (count == 0) {
        return "zero elements";
    }
    if (count == 1) {
        return "one element";
    }
    return std::to_string(count) + " elements";
}

std::string Error::message() const {
    // Each case reads the fields that belong to its code, so an error built by hand must fill the
    // same ones or its message will have gaps.
    switch (code) {
        case ErrorCode::message:
        case ErrorCode::invalid_escape:
            return text;
        case ErrorCode::eof:
            return "Unexpected end of RON";
        case ErrorCode::expected_attribute:
            return "Expected an `#![enable(...)]` attribute";
        case ErrorCode::expected_attribute_end:
            return "Expected closing `)]` after the enable attribute";
        case ErrorCode::no_such_extension:
            return "No RON extension named " + format_name(name);
        case ErrorCode::trailing_characters:
            return "Non-whitespace trailing characters";
        case ErrorCode::unexpected_char:
            return "Unexpected char " + quote_char(ch);
        case ErrorCode::unclosed_block_comment:
            return "Unclosed block comment";
        case ErrorCode::unclosed_line_comment:
            return "`RawValue` cannot end in unclosed line comment, try using a block comment or "
                   "adding a newline";
        case ErrorCode::exceeded_recursion_limit:
            return std::string(kRecursionLimitText);
        case ErrorCode::expected_comma:
            return "Expected comma";
        case ErrorCode::expected_colon:
            return "Expected colon";
        case ErrorCode::expected_array:
            return "Expected opening `[`";
        case ErrorCode::expected_array_end:
            return "Expected closing `]`";
        case ErrorCode::expected_map:
            return "Expected opening `{`";
        case ErrorCode::expected_map_end:
            return "Expected closing `}`";
        case ErrorCode::expected_struct_like:
            if (name.empty()) {
                return "Expected opening `(`";
            }
            return "Expected opening `(` for struct " + record_name(*this);
        case ErrorCode::expected_struct_like_end:
            return "Expected closing `)`";
        case ErrorCode::expected_different_struct_name:
            // bare_record_name affects the expected record alone; the name that was found is
            // formatted as usual.
            return "Expected struct " + record_name(*this) + " but found " + format_name(found);
        case ErrorCode::expected_struct_name:
            return "Expected the explicit struct name " + record_name(*this) +
                   ", but none was found";
        case ErrorCode::expected_option:
            return "Expected option";
        case ErrorCode::expected_raw_value:
            return "Expected a `RawValue`";
        case ErrorCode::expected_identifier:
            return "Expected identifier";
        case ErrorCode::suggest_raw_identifier:
            // The name is placed behind r# directly, because format_name would drop the r# from a
            // name that also fits the bare form.
            return "Found invalid std identifier " + quote_text(name) +
                   ", try the raw identifier `r#" + name + "` instead";
        case ErrorCode::expected_boolean:
            return "Expected boolean";
        case ErrorCode::expected_integer:
            return "Expected integer";
        case ErrorCode::expected_float:
            return "Expected float";
        case ErrorCode::float_underscore:
            return "Unexpected underscore in float";
        case ErrorCode::underscore_at_beginning:
            return "Unexpected leading underscore in a number";
        case ErrorCode::invalid_integer_digit:
            // For ch '9' and base 8 this reads "Invalid digit '9' for base 8 integers".
            return "Invalid digit " + quote_char(ch) + " for base " + std::to_string(base) +
                   " integers";
        case ErrorCode::integer_out_of_bounds:
            return "Integer is out of bounds";
        case ErrorCode::expected_char:
            return "Expected char";
        case ErrorCode::expected_byte_literal:
            return "Expected byte literal";
        case ErrorCode::expected_string:
            return "Expected string";
        case ErrorCode::expected_string_end:
            return "Expected end of string";
        case ErrorCode::expected_byte_string:
            return "Expected byte string";
        case ErrorCode::invalid_length:
            // The text field is a phrase, not a whole message: "an array of length 3" with a count
            // of 1 gives "Expected an array of length 3 but found one element instead".
            return "Expected " + text + " but found " + element_count_text(count) + " instead";
        case ErrorCode::no_such_struct_field:
            // Field colr in record Settings, with color as the one expected name, gives
            // "Unexpected field named `colr` in `Settings`, expected `color` instead".
            return "Unexpected field named " + format_name(name) + in_outer(outer, " in ") + ", " +
                   expected_names_text(expected, "fields");
        case ErrorCode::missing_struct_field:
            return "Unexpected missing field named " + format_name(name) + in_outer(outer, " in ");
        case ErrorCode::duplicate_struct_field:
            return "Unexpected duplicate field named " + format_name(name) +
                   in_outer(outer, " in ");
        case ErrorCode::no_such_enum_variant:
            return "Unexpected variant named " + format_name(name) + in_outer(outer, " in enum ") +
                   ", " + expected_names_text(expected, "variants");
    }
    // The switch has no default, so a compiler can warn when a new code lacks a case. This line is
    // reached just for a value outside the enumerators.
    return text;
}

std::string Error::to_string() const {
    return span.to_string() + ": " + message();
}

Error make_error(ErrorCode code) {
    Error e;
    e.code = code;
    return e;
}

Error message_error(std::string text) {
    Error e = make_error(ErrorCode::message);
    e.text = std::move(text);
    return e;
}

Error unknown_field_error(std::string_view field, std::span<const std::string_view> expected) {
    Error e = named_error(ErrorCode::no_such_struct_field, field);
    e.expected = to_strings(expected);
    return e;
}

// The record is still unknown here, so outer stays unset until attach_record_name supplies it.
Error missing_field_error(std::string_view field) {
    return named_error(ErrorCode::missing_struct_field, field);
}

Error duplicate_field_error(std::string_view field) {
    return named_error(ErrorCode::duplicate_struct_field, field);
}

Error unknown_variant_error(std::string_view variant, std::span<const std::string_view> expected,
                            std::string_view enum_name) {
    Error e = named_error(ErrorCode::no_such_enum_variant, variant);
    e.expected = to_strings(expected);
    // The enum's name is stored at once, since attach_record_name passes this code through
    // unchanged.
    e.outer = std::string(enum_name);
    return e;
}

Error invalid_length_error(std::size_t found, std::string_view expected) {
    Error e = make_error(ErrorCode::invalid_length);
    // The number found goes into count and the expectation into text, the reverse of the order in
    // which the message names them.
    e.count = found;
    e.text = std::string(expected);
    return e;
}

Error struct_name_error(std::string_view expected, std::string_view found) {
    // The expected name takes the name field, where record_name looks for it, and the written one
    // goes into found.
    Error e = named_error(ErrorCode::expected_different_struct_name, expected);
    e.found = std::string(found);
    return e;
}

Error attach_record_name(Error error, std::string_view record) {
    switch (error.code) {
        case ErrorCode::no_such_struct_field:
        case ErrorCode::missing_struct_field:
        case ErrorCode::duplicate_struct_field:
            // A record that is already named is kept. When an error passes out through nested
            // records that each call this, the innermost one stays in the message.
            if (!error.outer) {
                error.outer = std::string(record);
            }
            break;
        default:
            break;
    }
    return error;
}

}  // namespace kr::ron
