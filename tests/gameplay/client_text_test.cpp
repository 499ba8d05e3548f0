/*
 * Checks the text helpers used on client messages and rows: removing tags and markup, reading and
 * setting fields, cutting by position, trimming and sorting. Fields are separated by tabs or line
 * feeds and counted from 0. Positions count characters rather than bytes, which the cases with
 * two-byte letters show. Input out of range gives an empty text instead of an error.
 */
#include "gameplay/client_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

TEST(ClientText, DetagKeepsWhatFollowsTheFirstBlank) {
    struct Case {
        std::string text;
        std::string readable;
    };
    // Only a leading \x01 starts a tag; it runs through the first blank, and without a blank
    // nothing is left. The literals are split after the escape because a hex escape would
    // otherwise swallow the digits that follow.
    const Case kCases[] = {
        {"", ""},
        {"\x01", ""},
        {"\x01"
         "12",
         ""},
        {"\x01"
         "12 a b",
         "a b"},
        {"\x01"
         "12 ",
         ""},
        {"plain text", "plain text"},
        {"\x02"
         "12 a",
         "\x02"
         "12 a"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(detag_text(c.text), c.readable);
    }
}

TEST(ClientText, SplitsFieldsAtTabsAndLineFeedsOnly) {
    // A range is a start and an end offset. Empty text has one empty field, and a line feed at the
    // end opens another, here {4, 4}.
    EXPECT_EQ(split_fields(""), (std::vector<FieldRange>{{0, 0}}));
    EXPECT_EQ(split_fields("a\tb\n"), (std::vector<FieldRange>{{0, 1}, {2, 3}, {4, 4}}));
    EXPECT_EQ(split_fields("a\rb"), (std::vector<FieldRange>{{0, 3}}));
    EXPECT_EQ(text_field("a\tb\n", 1), "b");
    EXPECT_EQ(text_field("a\tb\n", 2), "");
    EXPECT_EQ(text_field("a\tb\n", 3), "");
}

TEST(ClientText, SetsAFieldInPlaceOrPadsWithTabs) {
    struct Case {
        std::string text;
        std::size_t index;
        std::string result;
    };
    // Existing separators stay as they are, line feeds included. Missing fields are made with
    // tabs: "a\tb" has fields 0 and 1, so setting field 3 adds two tabs.
    const Case kCases[] = {
        {"a\tb", 3, "a\tb\t\tx"}, {"a\tb", 0, "x\tb"}, {"a\nb\tc", 1, "a\nx\tc"},
        {"a\tb", 2, "a\tb\tx"},   {"", 2, "\t\tx"},    {"", 0, "x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.result);
        const std::string set = set_text_field(c.text, c.index, "x");
        EXPECT_EQ(set, c.result);
        EXPECT_EQ(text_field(set, c.index), "x");
    }
}

TEST(ClientText, CountsPositionsInCharacters) {
    // The letter before the marker takes two bytes, yet the position is 1. No match gives -1, and
    // an empty search text matches at 0.
    EXPECT_EQ(find_text("\xC3\xA9~w", "~w"), 1);
    EXPECT_EQ(find_text("abc", "~w"), -1);
    EXPECT_EQ(find_text("abc", ""), 0);
    // The result starts with the character searched for, not after it.
    EXPECT_EQ(text_from_last("a b c", U' '), " c");
    EXPECT_EQ(text_from_last("abc", U' '), "");
    EXPECT_EQ(text_from_last("x\xC3\xA9y\xC3\xA9z", U'\u00e9'), "\xC3\xA9z");
    EXPECT_EQ(char_range("\xC3\xA9"
                         "abc",
                         1, 2),
              "ab");
    EXPECT_EQ(char_range("abc", 3, 1), "");
    EXPECT_EQ(char_range("abc", 7, 1), "");
}

TEST(ClientText, SubTextReadsStartAndCountAsScriptIntegers) {
    struct Case {
        const char* start;
        const char* count;
        const char* result;
    };
    // Leading white space and a sign are accepted and reading stops at the first other character:
    // "2x" is 2 and "abc" is 0. A negative start or count gives nothing, and a count past the end
    // is cut short.
    const Case kCases[] = {
        {"-1", "2", ""},    {"1", "-1", ""},    {"1", "1000", "bcdef"}, {" 2", "2", "cd"},
        {"abc", "2", "ab"}, {"+1", "2x", "bc"}, {"\t\r\n2", "1", "c"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.start) + "/" + c.count);
        EXPECT_EQ(sub_text("abcdef", c.start, c.count), c.result);
    }
}

TEST(ClientText, StripsMarkupTags) {
    struct Case {
        const char* text;
        const char* result;
    };
    // A tag runs from the first '<' to the next '>', so "<a<b>" goes as one piece.
    const Case kCases[] = {
        {"<just:center>Hello", "Hello"},
        {"<a<b>c", "c"},
        {"a<b", "a<b"},
        {"x<b>y<i>z", "xyz"},
        {"a>b", "a>b"},
        {"", ""},
        {"a<b>c<d", "ac<d"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(strip_markup(c.text), c.result);
    }
}

TEST(ClientText, TrimsBlanksTabsAndLineFeedsOnly) {
    EXPECT_EQ(trim_blanks(" \thi\n "), "hi");
    EXPECT_EQ(trim_blanks("hi\r"), "hi\r");
    EXPECT_EQ(trim_blanks("\v a b \f"), "\v a b \f");
    EXPECT_EQ(trim_blanks("   "), "");
}

TEST(ClientText, RepeatsACharacter) {
    EXPECT_EQ(repeat_char(3, U'-'), "---");
    EXPECT_EQ(repeat_char(2, U'\u00e9'), "\xC3\xA9\xC3\xA9");
    // No character gives an empty text, whatever the count.
    EXPECT_EQ(repeat_char(3, std::nullopt), "");
    EXPECT_EQ(repeat_char(0, U'x'), "");
}

TEST(ClientText, SortsRowsByNumberLargestFirstAndStable) {
    std::vector<std::string> rows = {"a\t5", "b\t12", "c\tx", "d\t5"};
    sort_rows_by_number(rows, 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"b\t12", "a\t5", "d\t5", "c\tx"}));
    // Equal rows compare false both ways, as a sort comparison must for ties to count as equal.
    EXPECT_FALSE(compare_rows_by_number("a\t5", "d\t5", 1));
    EXPECT_FALSE(compare_rows_by_number("d\t5", "a\t5", 1));
    // A row without field k reads 0, as does a negative number's absence.
    EXPECT_TRUE(compare_rows_by_number("a", "b\t-1", 1));
}

}  // namespace
}  // namespace kr::gameplay
