/*
 * Runs raw player names through clean_player_name and compares the result byte for byte, covering
 * trimming, collapsing, dropped characters, the length limit and invalid UTF-8.
 */
#include "game/player_name.h"

#include <gtest/gtest.h>

namespace kr::game {
namespace {

TEST(CleanPlayerName, Table) {
    struct Case {
        const char* text;
        const char* name;
    };
    // The rows fix an order of steps. The name ending in rest is cut to sixteen characters first
    // and then loses the space left at its end, leaving fifteen. In the row with a comma between
    // space and underscore, the comma goes first, so the two become neighbours and collapse into
    // the first.
    const Case kCases[] = {
        {"  __Bob__  ", "Bob"},
        {"a  b", "a b"},
        {"a_ _b", "a_b"},
        {"it's", "its"},
        {"abcdefghijklmnopqrst", "abcdefghijklmnop"},
        {"abcdefghijklmno rest", "abcdefghijklmno"},
        {"\t name", " name"},
        {"a ,_b", "a b"},
        {"a.b,c`d'e", "abcde"},
        {"a\x01\x1F"
         "b\x7F",
         "ab\x7F"},
        {"", ""},
        {" _ _ ", ""},
        {"\x01 ", ""},
        {"x!@#", "x!@#"},
        // sixteen characters, not sixteen bytes
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"\xE6\x88\xA6\xE8\xBB\x8A", "\xE6\x88\xA6\xE8\xBB\x8A"},
        // dropped characters do not count toward the sixteen
        {"abcdefgh''''''''ijklmnopq", "abcdefghijklmnop"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clean_player_name(c.text), c.name);
    }
}

}  // namespace
}  // namespace kr::game
