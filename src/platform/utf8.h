#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The one UTF-8 decoder of the game. Bytes that are not UTF-8 read as U+FFFD,
// one replacement for each maximal invalid subpart (the longest run that
// starts like a well-formed sequence but breaks off, or else one byte), as
// the Unicode standard recommends: a broken sequence costs one character and
// never swallows the byte that broke it.
namespace kr {

// One code point decoded from UTF-8: the value and how many bytes it took.
// An invalid subpart decodes as U+FFFD with `valid` false, so a scan always
// moves on and can tell a written U+FFFD from a replaced one.
struct Decoded {
    char32_t cp = 0;
    std::size_t len = 0;
    bool valid = true;
};

// The character that starts at `pos`, which must be below text.size().
Decoded decode_utf8(std::string_view text, std::size_t pos);
void append_utf8(std::string& out, char32_t cp);
bool is_valid_utf8(std::string_view text);

// The Unicode White_Space property: the one test of blank characters that
// trimming and word splitting use everywhere.
bool is_white_space(char32_t cp);

// The text with every invalid subpart replaced by U+FFFD: how files, names
// and wire texts that should be UTF-8 are read when they are not. Valid
// UTF-8 comes back unchanged.
std::string to_valid_utf8(std::string_view text);
inline std::string to_valid_utf8(std::span<const std::uint8_t> bytes) {
    return to_valid_utf8(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// UTF-16, the text of Windows' wide calls, to UTF-8 and back. An unpaired
// surrogate, or an invalid subpart of UTF-8, becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);

#ifdef _WIN32
// wchar_t is a UTF-16 unit on Windows.
inline std::string wide_to_utf8(std::wstring_view text) {
    return utf16_to_utf8({reinterpret_cast<const char16_t*>(text.data()), text.size()});
}
inline std::wstring utf8_to_wide(std::string_view text) {
    const std::u16string units = utf8_to_utf16(text);
    return std::wstring(units.begin(), units.end());
}
#endif

}  // namespace kr
