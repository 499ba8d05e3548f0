/*
 * Checks the UTF-8 and UTF-16 conversions against hand-worked tables and against each other. The
 * tables fix the rule for bad input: each longest run of bytes that could still have begun a valid
 * character becomes one U+FFFD, and a byte that cannot begin one is an error by itself. The random
 * test uses the decoder as a second opinion, since decoding step by step and encoding again must
 * give the same text as the repair in one call. The tests share no state.
 */
#include "platform/utf8.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/splitmix.h"

namespace kr {
namespace {

constexpr const char* kR = "\xEF\xBF\xBD";  // U+FFFD

// Gives the text expected for n separate errors, so that a table row says how many replacements it
// wants, not how many bytes were bad.
std::string r(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += kR;
    }
    return out;
}

TEST(Utf8, ReplacesEachMaximalInvalidSubpartOnce) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // Literals are split where a hex digit follows an escape, or "\xFF" and "b" would be read as
    // one longer escape. A lead byte limits what may follow it: E0 needs A0 to BF next, so E0 80
    // AF is three errors, while E2 82 is a good start cut short and counts once. The last row
    // splits into E1 80, E2, F0 91 92 and F1 BF, four errors, and then the letter A.
    const Case kCases[] = {
        {"a stray byte",
         "a\xFF"
         "b",
         "a" + r(1) + "b"},
        {"lone continuations", "\x80\xBF", r(2)},
        {"bytes that never lead", "\xC0\xC1\xF5\xF8\xFE", r(5)},
        {"two-byte form cut at the end", "a\xC3", "a" + r(1)},
        {"three-byte form cut at the end", "\xE2\x82", r(1)},
        {"four-byte form cut at the end", "\xF0\x9F\x98", r(1)},
        {"three-byte form cut by a letter",
         "\xE2\x82"
         "A",
         r(1) + "A"},
        {"four-byte form cut by a lead", "\xF0\x9F\x98\xC3\xA9", r(1) + "\xC3\xA9"},
        {"overlong two-byte", "\xC0\xAF", r(2)},
        {"overlong three-byte", "\xE0\x80\xAF", r(3)},
        {"overlong four-byte", "\xF0\x80\x80\xAF", r(4)},
        {"surrogate", "\xED\xA0\x80", r(3)},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r(4)},
        {"subparts of several lengths", "\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", r(4) + "A"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(is_valid_utf8(c.bytes));
        EXPECT_EQ(to_valid_utf8(c.bytes), c.text);
        // The overload for raw bytes must repair exactly as the one for strings does.
        const std::vector<std::uint8_t> wire(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(to_valid_utf8(std::span<const std::uint8_t>(wire)), c.text);
        // The expected text has to be valid too, which also guards the table against a mistyped
        // row.
        EXPECT_TRUE(is_valid_utf8(c.text));
    }
}

TEST(Utf8, ValidTextPassesUnchanged) {
    // The pairs are the first and last characters of each multi-byte length and the two edges of
    // the surrogate gap, where a range check that is off by one would reject good text.
    const char* const kTexts[] = {
        "",
        "plain ASCII \t\r\n",
        "\xC2\x80 \xDF\xBF",                  // U+0080, U+07FF
        "\xE0\xA0\x80 \xED\x9F\xBF",          // U+0800, U+D7FF (below the surrogates)
        "\xEE\x80\x80 \xEF\xBF\xBF",          // U+E000, U+FFFF
        "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",  // U+10000, U+10FFFF
        "\xEF\xBF\xBD",                       // a written U+FFFD is no error
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(is_valid_utf8(text));
        EXPECT_EQ(to_valid_utf8(text), text);
    }
}

TEST(Utf8, DecodesOneCharacterOrOneInvalidSubpart) {
    struct Case {
        std::string bytes;
        Decoded expected;
    };
    // The valid flag is what tells a written U+FFFD from an error: EF BF BD and the cut F0 9F 98
    // both give 0xFFFD with length 3, and only the first is valid. After E0 the byte 80 cannot
    // follow, so that error is one byte long.
    const Case kCases[] = {
        {"A", {U'A', 1, true}},
        {"\xC3\xA9", {U'\u00E9', 2, true}},
        {"\xF0\x9F\x98\x80", {U'\U0001F600', 4, true}},
        {"\xEF\xBF\xBD", {0xFFFD, 3, true}},
        {"\xF0\x9F\x98"
         "A",
         {0xFFFD, 3, false}},
        {"\xE0\x80", {0xFFFD, 1, false}},
        {"\xBF", {0xFFFD, 1, false}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bytes);
        const Decoded d = decode_utf8(c.bytes, 0);
        EXPECT_EQ(d.cp, c.expected.cp);
        EXPECT_EQ(d.len, c.expected.len);
        EXPECT_EQ(d.valid, c.expected.valid);
    }
    // Encoding what decoding gave back restores the bytes.
    std::string out;
    for (const char32_t cp : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'}) {
        append_utf8(out, cp);
    }
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// Random bytes, weighted towards lead and continuation bytes: the repaired
// text is valid, is its own repair, and decodes character by character into
// exactly the same text.
TEST(Utf8, RepairOfRandomBytesIsValidAndAgreesWithTheDecoder) {
    // The fixed seed makes each run try the same inputs, so a failure can be repeated.
    platform::SplitMix64 rng{42};
    // The continuation bytes sit on both sides of the limits that E0, ED, F0 and F4 set for their
    // second byte.
    const std::uint8_t kBytes[] = {'a',  0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                   0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        // Lengths run from 0 to 11, so empty input is tried as well.
        const std::size_t n = rng.next() % 12;
        for (std::size_t i = 0; i < n; ++i) {
            bytes += static_cast<char>(kBytes[rng.next() % std::size(kBytes)]);
        }
        SCOPED_TRACE(testing::PrintToString(bytes));
        const std::string text = to_valid_utf8(bytes);
        EXPECT_TRUE(is_valid_utf8(text));
        EXPECT_EQ(to_valid_utf8(text), text);
        std::string decoded;
        for (std::size_t pos = 0; pos < bytes.size();) {
            const Decoded d = decode_utf8(bytes, pos);
            // A length of 0 would keep pos in place and loop forever; the assertion leaves the
            // test instead.
            ASSERT_GE(d.len, 1u);
            // An invalid subpart decodes to U+FFFD, so appending it writes the same three bytes
            // that the repair puts there.
            append_utf8(decoded, d.cp);
            pos += d.len;
        }
        EXPECT_EQ(decoded, text);
    }
}

TEST(WhiteSpace, HoldsExactlyTheUnicodeWhiteSpaceCharacters) {
    // The property's 25 code points; everything else, the zero-width and
    // Mongolian vowel separators included, is no white space.
    const std::vector<char32_t> blanks{0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                       0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                       0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                       0x2029, 0x202F, 0x205F, 0x3000};
    // Each hit must be in the list and the number of hits must equal its size. As the list has no
    // duplicates, both checks together mean that none is missing.
    std::size_t found = 0;
    for (char32_t cp = 0; cp < 0x110000; ++cp) {
        if (is_white_space(cp)) {
            ++found;
            EXPECT_NE(std::find(blanks.begin(), blanks.end(), cp), blanks.end())
                << static_cast<std::uint32_t>(cp);
        }
    }
    EXPECT_EQ(found, blanks.size());
}

TEST(Utf16, ConvertsToUtf8AndBackWithUnpairedSurrogatesReplaced) {
    struct Case {
        std::u16string utf16;
        const char* utf8;
        // False where a lone surrogate was replaced: U+FFFD does not tell which one it was, so the
        // way back cannot restore it.
        bool round_trips;
    };
    const Case kCases[] = {
        {u"", "", true},
        {u"Address already in use", "Address already in use", true},
        {u"Verbindung verweigert \u00e9\u20ac", "Verbindung verweigert \u00e9\u20ac", true},
        // A surrogate pair is one character past U+FFFF.
        {u"\U0001F600!", "\U0001F600!", true},
        // A high surrogate with no low one after it, and a low one alone.
        {std::u16string{u'a', char16_t{0xD800}, u'b'}, "a\uFFFDb", false},
        {std::u16string{char16_t{0xDC00}}, "\uFFFD", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8);
        if (c.round_trips) {
            EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16);
        }
    }
    // Bytes that are not UTF-8 come to UTF-16 as one U+FFFD each.
    EXPECT_EQ(utf8_to_utf16("a\xC3"), (std::u16string{u'a', char16_t{0xFFFD}}));
}

}  // namespace
}  // namespace kr
