/*
 * Sorts single code points into the classes that RON text depends on, with no state kept between
 * calls. The identifier and alphanumeric tests answer ASCII directly and go to the Unicode tables
 * only from 0x80 up, while the escape test relies on the general category.
 */
#include "ron/unicode.h"

#include "platform/ascii.h"
#include "platform/unicode_tables.h"

namespace kr::ron {

using platform::GeneralCategory;

bool is_ident_start(char32_t cp) {
    if (cp < 0x80) {
        return is_ascii_letter(static_cast<char>(cp)) || cp == '_';
    }
    return platform::in_ranges(platform::XID_START, cp);
}

bool is_ident_continue(char32_t cp) {
    if (cp < 0x80) {
        return is_ascii_word_char(static_cast<char>(cp));
    }
    return platform::in_ranges(platform::XID_CONTINUE, cp);
}

// Judges a character without its position, so "-" or "." passes even as the first one.
bool is_raw_identifier_char(char32_t cp) {
    return is_ident_continue(cp) || cp == '.' || cp == '+' || cp == '-';
}

bool is_alphanumeric(char32_t cp) {
    if (cp < 0x80) {
        return is_ascii_letter(static_cast<char>(cp)) || is_ascii_digit(static_cast<char>(cp));
    }
    if (platform::in_ranges(platform::ALPHABETIC, cp)) {
        return true;
    }
    // Catches numbers outside the Alphabetic property: U+00BD (one half) is other_number, so it
    // counts.
    switch (platform::general_category(cp)) {
        case GeneralCategory::decimal_number:
        case GeneralCategory::letter_number:
        case GeneralCategory::other_number:
            return true;
        default:
            return false;
    }
}

bool needs_unicode_escape(char32_t cp) {
    // The blank is itself a space_separator and would be escaped below, as U+00A0 is.
    if (cp == ' ') {
        return false;
    }
    switch (platform::general_category(cp)) {
        case GeneralCategory::control:
        case GeneralCategory::format:
        case GeneralCategory::surrogate:
        case GeneralCategory::private_use:
        case GeneralCategory::unassigned:
        case GeneralCategory::space_separator:
        case GeneralCategory::line_separator:
        case GeneralCategory::paragraph_separator:
        case GeneralCategory::nonspacing_mark:
        case GeneralCategory::spacing_mark:
        case GeneralCategory::enclosing_mark:
            return true;
        default:
            return false;
    }
}

// Appends after what `out` already holds; the braces delimit the digits, so their count may vary.
void append_unicode_escape(std::string& out, char32_t cp) {
    out += "\\u{";
    append_ascii_hex(out, cp);
    out += '}';
}

}  // namespace kr::ron
