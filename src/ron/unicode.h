#pragma once

#include <string>

namespace kr::ron {

// Identifier character classes (Unicode XID_Start / XID_Continue).
bool is_ident_start(char32_t cp);
bool is_ident_continue(char32_t cp);
// What a raw identifier (`r#...`) may hold: an identifier character, ".",
// "+" or "-".
bool is_raw_identifier_char(char32_t cp);

// Alphabetic or numeric in the Unicode sense: the Alphabetic property or a
// number's general category (decimal digit, letter or other number). Covers
// the ASCII letters and digits, not "_".
bool is_alphanumeric(char32_t cp);

// Whether the writer must write the character as a \u{...} escape: controls,
// format characters, surrogates, private use, unassigned code points,
// separators other than the blank, and combining marks.
bool needs_unicode_escape(char32_t cp);
// The escape itself: "\\u{" and the lower-case hexadecimal digits and "}".
void append_unicode_escape(std::string& out, char32_t cp);

}  // namespace kr::ron
