/*
 * Checks the player roster, which is stored as plain settings: a count, a selection, and a name
 * and three statistics for each slot. Creating or selecting a player moves the selection and
 * copies the name into a second store, the settings. Recording statistics or a best score then
 * acts on the selected slot, so the order of calls decides who receives them. Two of the
 * statistics are scrambled with a key belonging to their slot and read as "---" under another,
 * which matters when a deletion moves players up. Refused operations are checked to leave the
 * roster as it was.
 */
#include "shell/roster.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/scrambler.h"
#include "shell/vars.h"

namespace kr::shell {
namespace {

using Text = SettingValue::Text;
using Int = SettingValue::Int;
using Float = SettingValue::Float;

// A roster of the given names, made through the menu's own operations.
Vars roster_of(const std::vector<std::string>& names, Vars& settings) {
    // Each creation selects the new player, so the last name in the list ends up selected and
    // stands in the player.name setting. Tests that need another player must call select_player
    // first.
    Vars roster = new_roster();
    for (const std::string& name : names) {
        auto slot = create_player(roster, name, settings);
        // A failure is noted without stopping, because the fatal ASSERT macros cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(slot.ok()) << name;
    }
    return roster;
}

std::string text_at(const Vars& vars, std::string_view key) {
    return get_setting_string(vars, key);
}

// --- Reads

TEST(Roster, CountAndSelectionReadAsClampedNumbers) {
    struct Case {
        SettingValue value;
        std::size_t count;
        std::uint64_t selection;
    };
    // The same stored value is read under both keys to show the different limits. The count is
    // held to 0 to 6, so 9 gives 6, while the selection keeps 9 and is not limited by the count.
    // Both take the leading number and cut fractions, so " 4x" gives 4 and 2.7 gives 2.
    const Case kCases[] = {
        {Text{"9"}, 6, 9},   {Text{"-2"}, 0, 0},
        {Text{"abc"}, 0, 0}, {Int{3}, 3, 3},
        {Float{2.7f}, 2, 2}, {Text{" 4x"}, 4, 4},
        {Text{""}, 0, 0},    {Text{"1e30"}, 6, std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(setting_value_to_string(c.value));
        Vars roster;
        store_setting(roster, kPlayerCountKey, c.value);
        store_setting(roster, kLastSelectionKey, c.value);
        EXPECT_EQ(player_count(roster), c.count);
        EXPECT_EQ(last_selection(roster), c.selection);
    }
    EXPECT_EQ(player_count(Vars{}), 0u);
    EXPECT_EQ(last_selection(Vars{}), 0u);
}

TEST(Roster, NormalisingKeysFillsOnlyAbsentEmptyOrMinusOne) {
    Vars blank;
    normalise_roster_keys(blank);
    EXPECT_EQ(blank, new_roster());
    EXPECT_EQ(*find_setting_value(blank, kPlayerCountKey), SettingValue(Int{0}));
    EXPECT_EQ(*find_setting_value(blank, kLastSelectionKey), SettingValue(Int{0}));

    Vars minus_one;
    store_setting(minus_one, kPlayerCountKey, Text{""});
    store_setting(minus_one, kLastSelectionKey, Text{"-1"});
    // An empty text and the text -1 are both replaced by the integer 0, so the kind of the stored
    // value changes along with its content.
    normalise_roster_keys(minus_one);
    EXPECT_EQ(*find_setting_value(minus_one, kPlayerCountKey), SettingValue(Int{0}));
    EXPECT_EQ(*find_setting_value(minus_one, kLastSelectionKey), SettingValue(Int{0}));

    // Readable or not, anything else stays as written.
    Vars kept;
    store_setting(kept, kPlayerCountKey, Text{"abc"});
    store_setting(kept, kLastSelectionKey, Text{"7"});
    const Vars before = kept;
    normalise_roster_keys(kept);
    EXPECT_EQ(kept, before);
    EXPECT_EQ(last_selection(kept), 7u);
}

TEST(Roster, BestScoreReadsStrictly) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> best;
    };
    // Unlike the count, a best score must be a number as a whole: 12abc has no value here instead
    // of 12. Blanks around it are allowed, 12.5 rounds to 13, and a number beyond 64 bits is held
    // at the maximum. A stored 0 is a score and differs from having none.
    const Case kCases[] = {
        {"12000", 12000},
        {" 12 ", 12},
        {"12.5", 13},
        {"+1e3", 1000},
        {"0", 0},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"1e30", std::numeric_limits<std::uint64_t>::max()},
        // Exactly, where a double would round to ...568.
        {"12345678901234567", 12345678901234567u},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"inf", std::nullopt},
        {"NaN", std::nullopt},
        {"+-1", std::nullopt},
        {"---", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Vars roster;
        store_setting(roster, "players.hiscore2", Text{c.text});
        EXPECT_EQ(player_hiscore(roster, 2), c.best);
        // The display text follows from the same reading, so every value that is not a score shows
        // as dashes and the others as plain digits.
        EXPECT_EQ(roster_hiscore_text(roster, 2), c.best ? std::to_string(*c.best) : "---");
    }
    EXPECT_EQ(player_hiscore(Vars{}, 0), std::nullopt);
}

TEST(Roster, StatisticsReadOnlyWithTheirSlotsScrambler) {
    Vars roster;
    // The mission count is scrambled for slot 1, where it is stored, but the ratio below is
    // scrambled for slot 0 and stored in slot 1. The first reads back as 4, the second does not.
    store_setting(roster, "players.cmissions1",
                  Text{game::scramble_value(roster_slot_scrambler(1), "4")});
    store_setting(roster, "players.cratio1",
                  Text{game::scramble_value(roster_slot_scrambler(0), "3 1")});
    EXPECT_EQ(read_player_cmissions(roster, 1), "4");
    // Scrambled for another slot, absent, or hand-edited: "---".
    EXPECT_EQ(read_player_cratio(roster, 1), "---");
    EXPECT_EQ(read_player_cmissions(roster, 0), "---");
    // Plain text that was not scrambled is refused even under the right slot's scrambler, so a
    // value typed into the file by hand has no effect.
    EXPECT_EQ(read_player_stat(roster_slot_scrambler(1), "4"), "---");
    EXPECT_EQ(read_player_stat(roster_slot_scrambler(0),
                               game::scramble_value(roster_slot_scrambler(0), "7 2")),
              "7 2");
}

TEST(Roster, KillRatioText) {
    struct Case {
        const char* plain;
        const char* ratio;
    };
    // The input is two numbers with exactly one space between them, and the first is divided by
    // the second. When the second cuts to 0, as 0.5 does, nothing is divided and the first word is
    // shown as it stands, followed by /0. The quotient is taken in six digits and then cut, not
    // rounded: 999998 by 500001 is about 1.999992 and shows 1.99.
    const Case kCases[] = {
        {"10 4", "2.50"},
        {"5 5", "1.00"},
        {"1 3", "0.33"},
        {"1 20", "0.5"},
        {"3 2", "1.50"},
        {"3 2\n", "1.50"},
        {"10 0", "10/0"},
        {"abc 0.5", "abc/0"},
        {"0 7", "0.00"},
        {"1e+006 3", "333333.33"},
        {"7", "---"},
        {"3  2", "---"},
        {"3 2 1", "---"},
        {"", "---"},
        {"---", "---"},
        {"999998 500001", "1.99"},
        // Six digits print 1.999998 as 2: the ratio shows 2.00, not 2.-1.
        {"999999 500000", "2.00"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(format_kill_ratio(c.plain), c.ratio);
    }
}

TEST(Roster, ErrorMessages) {
    EXPECT_EQ(roster_error_message(RosterError::Full), "There can be at most 6 players.");
    EXPECT_EQ(roster_error_message(RosterError::EmptyName), "Please enter a player name.");
    EXPECT_EQ(roster_error_message(RosterError::LastPlayer), "The last player cannot be deleted.");
    EXPECT_EQ(roster_error_message(RosterError::NoSuchPlayer), "No such player.");
    // The numeric value is fixed here as well as the text, so a new error placed before this one
    // in the enumeration would make the test fail.
    EXPECT_EQ(static_cast<int>(RosterError::NoSuchPlayer), 3);
}

// --- Create and select

TEST(Roster, CreateCleansTheNameAndSelectsTheNewPlayer) {
    Vars settings;
    Vars roster = new_roster();
    // Commas, quotes and full stops are removed from the name, and blanks and underscores are
    // trimmed from its ends. The cleaned name goes both into slot 0 of the roster and into the
    // player.name setting.
    auto first = create_player(roster, "  Ann, the 'Great'.__ ", settings);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, 0u);
    EXPECT_EQ(player_name_at(roster, 0), "Ann the Great");
    EXPECT_EQ(text_at(settings, "player.name"), "Ann the Great");

    // Names are not compared here: the menu refuses duplicates itself.
    auto second = create_player(roster, "Ann the Great", settings);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, 1u);
    EXPECT_EQ(player_count(roster), 2u);
    EXPECT_EQ(last_selection(roster), 1u);
    EXPECT_EQ(text_at(roster, kLastSelectionKey), "1");

    // A brand-new player has no statistics to show.
    EXPECT_EQ(roster_row(roster, 1), (PlayerProfile{"Ann the Great", "---", "---", "---"}));
}

TEST(Roster, CreateRefusesEmptyNamesAndASeventhPlayer) {
    Vars settings;
    Vars roster = new_roster();
    // Only blanks and underscores are given here, and control characters and punctuation below, so
    // cleaning leaves nothing. The emptiness check therefore has to follow the cleaning.
    EXPECT_EQ(create_player(roster, " _ __  _", settings).error(), RosterError::EmptyName);
    EXPECT_EQ(create_player(roster, "\x01\x02.,'`", settings).error(), RosterError::EmptyName);
    EXPECT_EQ(roster, new_roster());

    roster = roster_of({"A1", "A2", "A3", "A4", "A5", "A6"}, settings);
    const Vars full = roster;
    EXPECT_EQ(create_player(roster, "Seven", settings).error(), RosterError::Full);
    EXPECT_EQ(roster, full);
    // The refused seventh player changed the settings as little as the roster: the current name is
    // still that of the sixth.
    EXPECT_EQ(text_at(settings, "player.name"), "A6");

    // A count stored past the limit reads as full.
    Vars nine;
    store_setting(nine, kPlayerCountKey, Text{"9"});
    EXPECT_EQ(create_player(nine, "X", settings).error(), RosterError::Full);
}

TEST(Roster, SelectRefusesASlotPastTheCount) {
    Vars settings;
    Vars roster = roster_of({"Ann", "Bob"}, settings);
    ASSERT_TRUE(select_player(roster, 0, settings).ok());
    EXPECT_EQ(text_at(settings, "player.name"), "Ann");
    const Vars before = roster;
    // Slots count from 0, so with two players slot 2 is the first one that does not exist. The
    // refusal leaves both the selection and the current name alone.
    EXPECT_EQ(select_player(roster, 2, settings).error(), RosterError::NoSuchPlayer);
    EXPECT_EQ(roster, before);
    EXPECT_EQ(text_at(settings, "player.name"), "Ann");
}

// --- Delete

TEST(Roster, DeleteRefusesTheLastPlayerAndMissingSlots) {
    Vars settings;
    Vars one = roster_of({"Ann"}, settings);
    const Vars one_before = one;
    EXPECT_EQ(delete_player(one, 0, settings).error(), RosterError::LastPlayer);
    EXPECT_EQ(one, one_before);

    Vars three = roster_of({"Ann", "Bob", "Cy"}, settings);
    const Vars three_before = three;
    // Slot 3 is one past the last of three players. The roster is compared as a whole afterwards,
    // to show that no slot was moved before the refusal.
    EXPECT_EQ(delete_player(three, 3, settings).error(), RosterError::NoSuchPlayer);
    EXPECT_EQ(three, three_before);
}

TEST(Roster, DeleteMovesLaterPlayersUpWithTheirStatistics) {
    struct Case {
        std::size_t selected;
        std::uint64_t selection_after;
        const char* current_after;
    };
    // Selection 2 falls back to the new last slot; selection 1 stays 1 and
    // now names the former slot 2.
    const Case kCases[] = {{2, 1, "Cy"}, {1, 1, "Cy"}, {0, 0, "Bob"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.selected);
        Vars settings;
        Vars roster = roster_of({"Ann", "Bob", "Cy"}, settings);
        for (std::size_t slot = 0; slot < 3; ++slot) {
            // The recording calls below take no slot and write to the selected player, so each
            // slot has to be selected first. Slot 1 then gets the figures 2 and 1 with a best
            // score of 2000, which later identify Bob.
            ASSERT_TRUE(select_player(roster, slot, settings).ok());
            record_game_stats(roster, static_cast<double>(slot + 1), 1);
            ASSERT_TRUE(record_solo_hiscore(roster, 1000.0 * static_cast<double>(slot + 1)));
        }
        // The loop above leaves slot 2 selected, so the selection under test is set afterwards.
        ASSERT_TRUE(select_player(roster, c.selected, settings).ok());

        ASSERT_TRUE(delete_player(roster, 0, settings).ok());
        EXPECT_EQ(player_count(roster), 2u);
        EXPECT_EQ(last_selection(roster), c.selection_after);
        EXPECT_EQ(text_at(settings, "player.name"), c.current_after);
        // Bob's figures were scrambled for slot 1 and would read as dashes in slot 0. Seeing 2.00
        // and 1 here shows that the deletion scrambles them anew for the slot they move to.
        EXPECT_EQ(roster_row(roster, 0), (PlayerProfile{"Bob", "2.00", "1", "2000"}));
        EXPECT_EQ(roster_row(roster, 1), (PlayerProfile{"Cy", "3.00", "1", "3000"}));
    }
}

TEST(Roster, DeletingFromAFullRosterThenCreatingStartsTheNewPlayerBlank) {
    Vars settings;
    Vars roster = roster_of({"A1", "A2", "A3", "A4", "A5", "A6"}, settings);
    // The sixth player is selected because it was created last, so these figures land in slot 5,
    // the one deleted next.
    record_game_stats(roster, 5, 2);
    ASSERT_TRUE(record_solo_hiscore(roster, 7000));
    ASSERT_TRUE(delete_player(roster, 5, settings).ok());
    EXPECT_EQ(last_selection(roster), 4u);
    // The engine's save after each change clears the slots past the count.
    clear_unused_roster_slots(roster);
    for (const char* word : {"name", "cmissions", "cratio", "hiscore"}) {
        // Clearing keeps the keys and gives them an empty text; it does not remove them. Without
        // it, a player created in slot 5 could meet values left by the previous owner.
        EXPECT_EQ(*find_setting_value(roster, roster_slot_key(word, 5)), SettingValue(Text{""}));
    }

    auto slot = create_player(roster, "New", settings);
    ASSERT_TRUE(slot.ok());
    EXPECT_EQ(*slot, 5u);
    EXPECT_EQ(roster_row(roster, 5), (PlayerProfile{"New", "---", "---", "---"}));
}

// --- Statistics and best score

TEST(Roster, GameStatisticsAccumulateInSixDigits) {
    Vars settings;
    Vars roster = roster_of({"Ann", "Bob"}, settings);
    ASSERT_TRUE(select_player(roster, 0, settings).ok());
    record_game_stats(roster, 3, 1);
    record_game_stats(roster, 2.5, 0);
    // The two calls add up to 3 + 2.5 = 5.5 and 1 + 0 = 1, and each call counts as one mission,
    // which gives 2.
    EXPECT_EQ(read_player_cratio(roster, 0), "5.5 1");
    EXPECT_EQ(read_player_cmissions(roster, 0), "2");
    EXPECT_EQ(read_player_cmissions(roster, 1), "---");

    // Unreadable statistics count as 0 and are replaced.
    store_setting(roster, "players.cratio0", Text{"hand edited"});
    record_game_stats(roster, 999999, 1000000);
    // The unreadable ratio starts again from 0, but the mission count was intact and goes on from
    // 2 to 3. With six significant digits 999999 still fits, while 1000000 is written as 1e+006,
    // with three exponent digits.
    EXPECT_EQ(read_player_cratio(roster, 0), "999999 1e+006");
    EXPECT_EQ(read_player_cmissions(roster, 0), "3");
}

TEST(Roster, BestSoloScoreAndTheBabyBossUnlock) {
    Vars settings;
    // The setting is turned off so that the unlock depends on the best score alone.
    set_setting_text(settings, "player.unlock_baby_boss", "0");
    Vars roster = roster_of({"Ann"}, settings);
    EXPECT_FALSE(is_baby_boss_unlocked(roster, settings));

    EXPECT_TRUE(record_solo_hiscore(roster, 500000.4));
    // The score is rounded before it is stored and compared: 500000.4 becomes 500000, which does
    // not unlock the tank. The same score again is no improvement and returns false. Later
    // 500000.6 becomes 500001, which is enough.
    EXPECT_EQ(text_at(roster, "players.hiscore0"), "500000");
    EXPECT_FALSE(is_baby_boss_unlocked(roster, settings));
    EXPECT_FALSE(record_solo_hiscore(roster, 500000));

    EXPECT_TRUE(record_solo_hiscore(roster, 500000.6));
    EXPECT_EQ(player_hiscore(roster, 0), 500001u);
    EXPECT_TRUE(is_baby_boss_unlocked(roster, settings));
    EXPECT_FALSE(record_solo_hiscore(roster, 400000));
    EXPECT_EQ(player_hiscore(roster, 0), 500001u);

    // Zero, negative, infinite and undefined scores are refused, so none of them can replace or
    // raise the stored best.
    for (const double score : {0.0, -5.0, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(score);
        EXPECT_FALSE(record_solo_hiscore(roster, score));
    }
    EXPECT_EQ(player_hiscore(roster, 0), 500001u);

    // The setting on, or absent, offers the tank to everyone.
    Vars fresh = roster_of({"Bob"}, settings);
    EXPECT_FALSE(is_baby_boss_unlocked(fresh, settings));
    EXPECT_TRUE(is_baby_boss_unlocked(fresh, Vars{}));
    set_setting_text(settings, "player.unlock_baby_boss", " TRUE ");
    EXPECT_TRUE(is_baby_boss_unlocked(fresh, settings));
}

TEST(Roster, ClearingUnusedSlotsLeavesTheUsedOnes) {
    Vars settings;
    Vars roster = roster_of({"Ann", "Bob"}, settings);
    // Bob was created last and is selected, so the figures go to slot 1, the last used slot and
    // the one next to the range to be cleared.
    record_game_stats(roster, 1, 1);
    store_setting(roster, "players.name4", Text{"stale"});
    const std::string ratio = text_at(roster, "players.cratio1");
    clear_unused_roster_slots(roster);
    EXPECT_EQ(text_at(roster, "players.cratio1"), ratio);
    EXPECT_EQ(player_name_at(roster, 1), "Bob");
    for (std::size_t slot = 2; slot < kMaxPlayers; ++slot) {
        for (const char* word : {"name", "cmissions", "cratio", "hiscore"}) {
            EXPECT_EQ(text_at(roster, roster_slot_key(word, slot)), "");
        }
    }
    // Clearing stops at the maximum of six slots, so it does not create a key for slot 6.
    EXPECT_FALSE(has_setting(roster, "players.name6"));
}

}  // namespace
}  // namespace kr::shell
