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
// The character that ends at `end`, which must be above 0, read backwards:
// the same character a forward scan finds there. Bytes that end no
// well-formed character there decode as U+FFFD of one byte, `valid` false.
Decoded decode_utf8_before(std::string_view text, std::size_t end);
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

// The text as UTF-16 code units, the form every Windows call takes; each
// invalid subpart becomes U+FFFD as in to_valid_utf8.
std::u16string utf16_from_utf8(std::string_view text);
// UTF-16 code units as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);

#ifdef _WIN32
// The same for the Windows calls' wchar_t, which holds a UTF-16 code unit
// there: the program keeps UTF-8 inside and converts only at those calls.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline std::wstring wide_from_utf8(std::string_view text) {
    const std::u16string units = utf16_from_utf8(text);
    return std::wstring(units.begin(), units.end());
}
inline std::string utf8_from_wide(std::wstring_view units) {
    return utf8_from_utf16(std::u16string(units.begin(), units.end()));
}
#endif

}  // namespace kr
