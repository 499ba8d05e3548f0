/*
 * Runs replace_all and join_texts on short fixed texts, empty inputs included, and compares the
 * results exactly.
 */
#include "platform/text_replace.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr {
namespace {

TEST(ReplaceAll, ReplacesEveryMatchFromTheStartWithoutOverlaps) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    };
    // "aaa" with "aa" gives "ba": the scan takes the first two letters, goes on after them and
    // finds a lone "a". An empty search text matches nowhere, so "abc" comes back unchanged.
    const Case cases[] = {
        {"{p} and {p}", "{p}", "Korvel", "Korvel and Korvel"},
        {"aaa", "aa", "b", "ba"},
        // What a replacement puts in is not searched again.
        {"xx", "x", "xx", "xxxx"},
        {"{{p}}", "{p}", "", "{}"},
        {"no match", "{p}", "K", "no match"},
        {"", "{p}", "K", ""},
        {"abc", "", "K", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(replace_all(c.text, c.from, c.to), c.result);
    }
}

}  // namespace
TEST(JoinTexts, PutsTheSeparatorBetweenEachTwoParts) {
    EXPECT_EQ(join_texts(std::vector<std::string>{}, ", "), "");
    EXPECT_EQ(join_texts(std::vector<std::string>{"a"}, ", "), "a");
    // An empty part keeps its place, hence two newlines in a row.
    EXPECT_EQ(join_texts(std::vector<std::string>{"a", "", "c"}, "\n"), "a\n\nc");
}

}  // namespace kr
