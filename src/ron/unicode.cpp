#include "ron/unicode.h"

#include <unicode/uchar.h>

#include "platform/ascii.h"

namespace kr::ron {

bool is_ident_start(char32_t cp) {
    if (cp < 0x80) {
        return is_ascii_letter(static_cast<char>(cp)) || cp == '_';
    }
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_XID_START);
}

bool is_ident_continue(char32_t cp) {
    if (cp < 0x80) {
        return is_ascii_word_char(static_cast<char>(cp));
    }
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_XID_CONTINUE);
}

bool is_raw_identifier_char(char32_t cp) {
    return is_ident_continue(cp) || cp == '.' || cp == '+' || cp == '-';
}

bool is_alphanumeric(char32_t cp) {
    if (cp < 0x80) {
        return is_ascii_letter(static_cast<char>(cp)) || is_ascii_digit(static_cast<char>(cp));
    }
    const auto c = static_cast<UChar32>(cp);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
        return true;
    }
    switch (u_charType(c)) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

bool needs_unicode_escape(char32_t cp) {
    if (cp == ' ') {
        return false;
    }
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

void append_unicode_escape(std::string& out, char32_t cp) {
    out += "\\u{";
    append_ascii_hex(out, cp);
    out += '}';
}

}  // namespace kr::ron
