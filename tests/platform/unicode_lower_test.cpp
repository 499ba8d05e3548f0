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

}  // namespace
}  // namespace kr::platform
