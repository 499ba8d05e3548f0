/*
 * Pins down the text helpers: number formatting, integer reading, character filters, wait times
 * and the brain counter. Input that cannot be read or shown gives "0", 0 or an empty text instead
 * of an error. The character filters are checked with UTF-8 bytes written as escapes, because they
 * must work on whole characters and not on single bytes.
 */
#include "gameplay/script_text.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

TEST(ScriptText, FormatsNumbersWithAtMostThreeDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // -0.0001 rounds to zero at three decimals and must lose its sign as well. Infinities and NaN
    // have no script form and give "0".
    const Case kCases[] = {
        {1.5, "1.5"},
        {2.0, "2"},
        {0.12345, "0.123"},
        {-0.0001, "0"},
        {-0.0, "0"},
        {-2.5, "-2.5"},
        // 0.0625 is exact in binary: the tie goes to the even digit.
        {0.0625, "0.062"},
        {1e20, "100000000000000000000"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
        {std::nan(""), "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_script_number(c.value), c.text);
    }
}

TEST(ScriptText, ReadsIntegersAsTheScriptsDid) {
    struct Case {
        std::string text;
        std::int32_t value;
    };
    // 4294967297 is 2^32 + 1 and wraps to 1, while 2^31 wraps to the lowest value. In the row
    // before last, 250 of 255 ones are replaced by blanks, leaving 11111; the 300-character text
    // reads as 0 because of its length.
    const Case kCases[] = {
        {" 42abc", 42},
        {"\t\n\v\f\r-7", -7},
        {"+", 0},
        {"-", 0},
        {"abc", 0},
        {"", 0},
        {"+12", 12},
        {"- 5", 0},
        {"4294967297", 1},  // wraps around
        {"2147483648", -2147483647 - 1},
        {std::string(255, '1').replace(0, 250, 250, ' '), 11111},
        {std::string(300, '1'), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_int_text(c.text), c.value);
    }
}

TEST(ScriptText, CleansTextsByCharacter) {
    // No-break space (U+00A0) stays; DEL and the C1 control U+0085 go.
    EXPECT_EQ(strip_control_chars("a\x01\tb\x7f c\xc2\x85\xc2\xa0!"), "ab c\xc2\xa0!");
    EXPECT_EQ(remove_chars("B,o'b.\xc3\xa9x", ",'.\xc3\xa9"), "Bobx");
    // Only whole characters of the set are removed.
    EXPECT_EQ(remove_chars("\xc3\xa9"
                           "e",
                           "e"),
              "\xc3\xa9");
    EXPECT_EQ(take_chars("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9");
    EXPECT_EQ(take_chars("ab", 5), "ab");
    EXPECT_EQ(take_chars("ab", 0), "");
}

TEST(ScriptText, WaitTimeRoundsSecondsUp) {
    EXPECT_EQ(format_wait_time(0), "0:00");
    EXPECT_EQ(format_wait_time(1), "0:01");
    // 59999 ms rounds up to 60 seconds, which has to carry into the minutes and not show as
    // "0:60".
    EXPECT_EQ(format_wait_time(59999), "1:00");
    EXPECT_EQ(format_wait_time(61000), "1:01");
}

TEST(ScriptText, BrainCountGrowsOnlyForScoreKeepers) {
    std::map<PlayerId, MatchPlayer> players;
    players[1] = MatchPlayer{};
    players[2] = MatchPlayer{};
    players[2].score = NoScores{};
    players[2].brains = 4;

    EXPECT_EQ(brains_count_text(players, 1), "");
    bump_brains_count(players, 1);
    bump_brains_count(players, 1);
    EXPECT_EQ(brains_count_text(players, 1), "2");

    // A record without scores neither counts nor shows its count.
    bump_brains_count(players, 2);
    EXPECT_EQ(players[2].brains, 4u);
    EXPECT_EQ(brains_count_text(players, 2), "");

    bump_brains_count(players, 9);
    // Counting for an unknown id must not create a record, as operator[] on the map would.
    EXPECT_FALSE(players.contains(9));
    EXPECT_EQ(brains_count_text(players, 9), "");

    // The count reads as signed.
    players[1].brains = 0x80000000u;
    EXPECT_EQ(brains_count_text(players, 1), "-2147483648");
}

}  // namespace
}  // namespace kr::gameplay
