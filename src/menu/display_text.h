#pragma once

#include <string>
#include <string_view>

namespace kr::menu {

// The characters of the text for which `keep` holds, in order; bytes that
// are no UTF-8 are taken as U+FFFD, so the result is valid UTF-8.
std::string keep_characters(std::string_view text, bool (*keep)(char32_t));

// A text from the earlier game's data or from a server made fit to show:
// without its markup tags (gameplay::strip_markup), then without every
// character below the blank but TAB and line feed, so a CR LF line end
// becomes the line feed alone. Bytes that are no UTF-8 become U+FFFD.
std::string sanitize_display_text(std::string_view text);
// sanitize_display_text for a text shown on one line: its TABs and line
// feeds become blanks (a list cell's line feed starts its second line).
std::string sanitize_one_line(std::string_view text);
// Appends sanitize_one_line(text) to `out`, with no text in between.
void append_one_line(std::string& out, std::string_view text);

// The valid UTF-8 text without its last character.
std::string_view drop_last_character(std::string_view text);
// The text without the white space at its end, and at its start.
std::string_view trim_end(std::string_view text);
std::string_view trim_start(std::string_view text);

}  // namespace kr::menu
