/*
 * Scrambles short texts and reads them back, and checks that a scrambler made from other strings,
 * or a changed text, gives nullopt instead of a wrong value.
 */
#include "game/scrambler.h"

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

namespace kr::game {
namespace {

TEST(Scrambler, RoundTripsAndDiffersBySeed) {
    const Scrambler s = make_scrambler("slot3", "xy");
    for (const std::string& plain :
         std::initializer_list<std::string>{"", "12", "3 1", "1e+06", std::string("\0\xff", 2)}) {
        const std::string stored = scramble_value(s, plain);
        EXPECT_EQ(unscramble_stored_value(s, stored), plain);
        EXPECT_NE(stored, scramble_value(make_scrambler("slot4", "xy"), plain));
    }
}

TEST(Scrambler, OtherScramblersAndDamagedTextsReadAsNothing) {
    const Scrambler s = make_scrambler("slot0", "xy");
    const std::string stored = scramble_value(s, "42 7");
    EXPECT_EQ(unscramble_stored_value(make_scrambler("slot1", "xy"), stored), std::nullopt);
    EXPECT_EQ(unscramble_stored_value(make_scrambler("slot0", "xz"), stored), std::nullopt);
    std::string edited = stored;
    // Picks a digit that differs from the one there, so the text really changes.
    edited[0] = edited[0] == '0' ? '1' : '0';
    EXPECT_EQ(unscramble_stored_value(s, edited), std::nullopt);
    for (const char* bad : {"", "---", "abc", "ABCDEF", "zz00"}) {
        EXPECT_EQ(unscramble_stored_value(s, bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace kr::game
