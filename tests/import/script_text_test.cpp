/*
 * Tests decode_script_text, which turns raw file bytes into UTF-8 text plus a list of notes on
 * what it did. Small helpers build the inputs as byte vectors, so a case can join a mark, UTF-16
 * units in either byte order and stray bytes. One test runs a table over marks, broken surrogates,
 * the guess for unmarked input and the removal of NULs; the other pins that guess to a fixed
 * sample at the start of the input.
 */
#include "import/script_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::import {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The notes are compared word for word, so a change to the decoder's wording has to be made here
// too.
const std::string kLittle = "decoded from UTF-16 (little-endian)";
const std::string kBig = "decoded from UTF-16 (big-endian)";

// A plain literal passed here ends at its first NUL, because string_view measures it that way;
// input with NULs has to come from utf16() or a Bytes list.
Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The units in the given byte order, without a mark.
Bytes utf16(std::u16string_view units, bool little_endian) {
    Bytes out;
    for (const char16_t u : units) {
        // U+0141 splits into low 0x41 and high 0x01: 41 01 in little-endian order, 01 41 in
        // big-endian.
        const auto low = static_cast<std::uint8_t>(u & 0xFF);
        const auto high = static_cast<std::uint8_t>(u >> 8);
        out.push_back(little_endian ? low : high);
        out.push_back(little_endian ? high : low);
    }
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ScriptText, DecodesByMarkGuessOrLatin1AndDropsNuls) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        Bytes input;
        std::string text;
        std::vector<std::string> notes;
    };
    // Worked numbers for the guess: U+0141 has the high byte 1, so two of them in 20 units leave
    // 18 zero high bytes and the input is UTF-16. Three leave 17, and the bytes are read one by
    // one, each U+0141 giving 'A' and 0x01. With three U+0000 in 20 units, the 17 letters bring
    // one NUL each and the U+0000 two each, hence 23.
    const Case kCases[] = {
        {"empty", {}, "", {}},
        {"a little-endian mark alone", {0xFF, 0xFE}, "", {kLittle}},
        {"an odd last byte is dropped", Bytes{0xFF, 0xFE, 'A', 0, 'B'}, "A", {kLittle}},
        {"a big-endian mark", Bytes{0xFE, 0xFF} + utf16(u"Hi\u00e9", false), "Hi\xC3\xA9", {kBig}},
        {"a surrogate pair",
         Bytes{0xFF, 0xFE} + utf16(u"\U0001F600", true),
         "\xF0\x9F\x98\x80",
         {kLittle}},
        {"a high surrogate before a letter",
         Bytes{0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00},
         "\xEF\xBF\xBD"
         "A",
         {kLittle}},
        {"a high surrogate at the end",
         Bytes{0xFF, 0xFE, 0x41, 0x00, 0x00, 0xD8},
         "A\xEF\xBF\xBD",
         {kLittle}},
        {"a low surrogate alone",
         Bytes{0xFE, 0xFF, 0xDC, 0x00, 0x00, 0x41},
         "\xEF\xBF\xBD"
         "A",
         {kBig}},
        {"a mark and NULs: both notes, the decoding first",
         Bytes{0xFF, 0xFE} + utf16(u"A\0\0B"s, true),
         "AB",
         {kLittle, "2 NUL bytes removed"}},
        // A UTF-8 mark: each maximal invalid subpart is one U+FFFD.
        {"UTF-8 with a mark",
         Bytes{0xEF, 0xBB, 0xBF, 0x41, 0xFF, 0x42},
         "A\xEF\xBF\xBD"
         "B",
         {}},
        {"UTF-8 with a broken three-byte sequence",
         Bytes{0xEF, 0xBB, 0xBF, 0xE2, 0x82, 0x41},
         "\xEF\xBF\xBD"
         "A",
         {}},
        {"UTF-8 without a mark reads as Latin-1", bytes("\xC3\xA9"), "\xC3\x83\xC2\xA9", {}},
        {"Latin-1", bytes("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9", {}},
        // Unmarked UTF-16 needs 16 bytes: 15 are Latin-1 with NULs.
        {"15 bytes of unmarked UTF-16",
         utf16(u"abcdefg", true) + bytes("h"),
         "abcdefgh",
         {"7 NUL bytes removed"}},
        {"16 bytes of unmarked UTF-16", utf16(u"abcdefgh", true), "abcdefgh", {kLittle}},
        {"16 bytes of unmarked big-endian UTF-16", utf16(u"abcdefgh", false), "abcdefgh", {kBig}},
        {"an odd length of unmarked UTF-16",
         utf16(u"abcdefgh", true) + bytes("i"),
         "abcdefgh",
         {kLittle}},
        // Nine tenths of the high bytes zero is enough; less is Latin-1.
        {"18 of 20 high bytes zero",
         utf16(u"\u0141\u0141aaaaaaaaaaaaaaaaaa", true),
         "\xC5\x81\xC5\x81"
         "aaaaaaaaaaaaaaaaaa",
         {kLittle}},
        {"17 of 20 high bytes zero",
         utf16(u"\u0141\u0141\u0141aaaaaaaaaaaaaaaaa", true),
         "A\x01"
         "A\x01"
         "A\x01"
         "aaaaaaaaaaaaaaaaa",
         {"17 NUL bytes removed"}},
        // More than a tenth of the low bytes zero (U+0000 here) is Latin-1.
        {"2 of 20 low bytes zero",
         utf16(u"\0aaaaaaaaaaaaaaaaaa\0"s, true),
         "aaaaaaaaaaaaaaaaaa",
         {kLittle, "2 NUL bytes removed"}},
        {"3 of 20 low bytes zero",
         utf16(u"\0\0aaaaaaaaaaaaaaaaa\0"s, true),
         "aaaaaaaaaaaaaaaaa",
         {"23 NUL bytes removed"}},
        {"a zero-filled file", Bytes(100, 0), "", {"100 NUL bytes removed"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const DecodedScriptText decoded = decode_script_text(c.input);
        EXPECT_EQ(decoded.text, c.text);
        // Whole lists are compared, so an extra note or another order fails as well.
        EXPECT_EQ(decoded.notes, c.notes);
    }
}

TEST(ScriptText, GuessesUnmarkedUtf16FromTheFirst1024BytesOnly) {
    // 512 units are 1024 bytes, exactly the length of the sample.
    const std::u16string units(512, u'a');
    // UTF-16 only after the sample: Latin-1, its NULs removed.
    const DecodedScriptText late =
        decode_script_text(bytes(std::string(1024, 'x')) + utf16(units, true));
    EXPECT_EQ(late.text, std::string(1024, 'x') + std::string(512, 'a'));
    EXPECT_EQ(late.notes, std::vector<std::string>{"512 NUL bytes removed"});
    // UTF-16 in the sample: the whole file is UTF-16, whatever follows.
    const DecodedScriptText early = decode_script_text(utf16(units, true) + bytes("xy"));
    // The two extra bytes 78 79 are read as one more little-endian unit, U+7978, which is E7 A5 B8
    // in UTF-8.
    EXPECT_EQ(early.text, std::string(512, 'a') + "\xE7\xA5\xB8");
    EXPECT_EQ(early.notes, std::vector<std::string>{kLittle});
}

}  // namespace
}  // namespace kr::import
