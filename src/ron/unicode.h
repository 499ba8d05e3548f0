#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kr::ron {

// One code point decoded from UTF-8: the value and how many bytes it took.
// Malformed input decodes as U+FFFD taking one byte, so a scan always moves on.
struct Decoded {
    char32_t cp = 0;
    std::size_t len = 0;
};

Decoded decode_utf8(std::string_view text, std::size_t pos);
void append_utf8(std::string& out, char32_t cp);
bool is_valid_utf8(std::string_view text);
// The text with every malformed byte replaced by U+FFFD: how files and names
// that should be UTF-8 are read when they are not.
std::string to_valid_utf8(std::string_view text);

// Identifier character classes (Unicode XID_Start / XID_Continue).
bool is_ident_start(char32_t cp);
bool is_ident_continue(char32_t cp);

bool is_white_space(char32_t cp);

// Whether the writer must write the character as a \u{...} escape: controls,
// format characters, surrogates, private use, unassigned code points,
// separators other than the blank, and combining marks.
bool needs_unicode_escape(char32_t cp);

}  // namespace kr::ron
