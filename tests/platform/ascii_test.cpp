/*
 * Runs pairs of strings through compare_ignore_ascii_case and checks the exact ordering, including
 * empty strings, prefixes and bytes beyond ASCII.
 */
#include "platform/ascii.h"

#include <compare>

#include <gtest/gtest.h>

namespace kr {
namespace {

TEST(CompareIgnoreAsciiCase, OrdersByFoldedCodePoint) {
    struct Case {
        const char* a;
        const char* b;
        std::strong_ordering order;
    };
    // The "_" rows fix the folding direction: '_' is 0x5F, below 'a' (0x61) but above 'A' (0x41),
    // so folding to upper case would reverse them.
    const Case kCases[] = {
        {"Alpha", "aLPHA", std::strong_ordering::equal},
        {"abc", "ABCD", std::strong_ordering::less},
        {"ABCD", "abc", std::strong_ordering::greater},
        {"_", "a", std::strong_ordering::less},
        {"_", "A", std::strong_ordering::less},
        {"", "", std::strong_ordering::equal},
        {"", "a", std::strong_ordering::less},
        {"Z", "a", std::strong_ordering::greater},
        {"\xC3\x84", "\xC3\xA4", std::strong_ordering::less},  // Ä and ä are not folded
        {"z", "\xC3\xA4", std::strong_ordering::less},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_TRUE(compare_ignore_ascii_case(c.a, c.b) == c.order);
    }
}

}  // namespace
}  // namespace kr
