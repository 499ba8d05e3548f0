#include "platform/unicode_lower.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kr::platform {
namespace {

TEST(UnicodeLower, LowersEveryScriptWithTheRootLocalesMapping) {
    const UnicodeLower lower;
    struct Case {
        const char* text;
        const char* lowered;
    };
    const Case kCases[] = {
        {"\xC3\x89"
         "COLE",
         "\xC3\xA9"
         "cole"},
        {"Beta", "beta"},
        // Not the Turkish mapping: the dotted capital I keeps its dot.
        {"\xC4\xB0", "i\xCC\x87"},
        {"I", "i"},
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lower(c.text), std::optional<std::string>(c.lowered));
        EXPECT_EQ(lower.or_same(c.text), c.lowered);
    }
    // A text that grows past the first guess of the output's size.
    std::string dotted;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        dotted += "\xC4\xB0";
        expected += "i\xCC\x87";
    }
    EXPECT_EQ(lower.or_same(dotted), expected);
}

// Capital sigma lowers to the final form when a cased letter comes before it
// and none after it, looking past case-ignorable characters (apostrophes,
// marks); bytes that are not UTF-8 stay as they are and end the look.
TEST(UnicodeLower, ChoosesTheFinalSigmaAtAWordsEndAndKeepsBrokenBytes) {
    const UnicodeLower lower;
    struct Case {
        const char* text;
        const char* lowered;
    };
    // Α is U+0391, Σ U+03A3, σ U+03C3 and ς U+03C2.
    const Case kCases[] = {
        {"\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x82"},
        {"\xCE\x91\xCE\xA3 \xCE\x91\xCE\xA3\xCE\x91", "\xCE\xB1\xCF\x82 \xCE\xB1\xCF\x83\xCE\xB1"},
        {"\xCE\xA3", "\xCF\x83"},
        {"1\xCE\xA3", "1\xCF\x83"},
        {"\xCE\x91'\xCE\xA3'", "\xCE\xB1'\xCF\x82'"},
        {"\xCE\x91\xCE\xA3'\xCE\x91", "\xCE\xB1\xCF\x83'\xCE\xB1"},
        // U+0345 is cased and case-ignorable: it is looked past.
        {"\xCE\x91\xCE\xA3\xCD\x85", "\xCE\xB1\xCF\x82\xCD\x85"},
        {"A\x80\xCE\xA3", "a\x80\xCF\x83"},
        {"A\xCE\xA3\xC3"
         "B",
         "a\xCF\x82\xC3"
         "b"},
        {"\xC3\x89\xFF\xED\xA0\x80\xC3", "\xC3\xA9\xFF\xED\xA0\x80\xC3"},
        // Every other code point of U+0100..U+012F is a capital.
        {"\xC4\x80\xC4\x81\xC4\xAE", "\xC4\x81\xC4\x81\xC4\xAF"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lower(c.text), std::optional<std::string>(c.lowered));
    }
    EXPECT_EQ(lower(std::string("A\0\xC3\x89", 4)),
              std::optional<std::string>(std::string("a\0\xC3\xA9", 4)));
}

}  // namespace
}  // namespace kr::platform
