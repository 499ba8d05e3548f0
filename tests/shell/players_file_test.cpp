/*
 * Checks the way of player data between three forms: the roster kept as settings in a Vars store,
 * the PlayersFile records, and the RON text of players.ron. Saving goes from roster to records to
 * text, and loading goes back and also fills the unused slots with empty values. An older script
 * can be imported into the same roster form. The roster holds counts as scrambled, rounded text,
 * so some values change or vanish on the way, and the tests fix which ones do.
 */
#include "shell/players_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/scrambler.h"
#include "shell/roster.h"
#include "shell/roster_convert.h"
#include "shell/user_file_text.h"
#include "shell/vars.h"

namespace kr::shell {
namespace {

using Text = SettingValue::Text;

// Both the attribute line and the mixed line ends belong to the expected bytes: \r\n after the
// attribute, a bare \n after the comment.
constexpr std::string_view kHead = "#![enable(implicit_some)]\r\n// Korvel players.\n";

// On failure the test is marked failed and an empty file comes back, so callers can compare
// without touching a missing value. The streamed error is evaluated only when the check fails.
PlayersFile read_ok(std::string_view text) {
    auto file = read_players_file(text);
    EXPECT_TRUE(file.ok()) << file.error().to_string();
    return file.ok() ? *file : PlayersFile{};
}

// An accepted text gives "(read)", which contains none of the expected messages, so the comparison
// fails and shows what happened.
std::string read_error(std::string_view text) {
    auto file = read_players_file(text);
    return file.ok() ? "(read)" : file.error().to_string();
}

// Leaves the counts absent, which is not the same as zero: an absent count is not written to the
// file.
PlayerRecord named(std::string name) {
    PlayerRecord record;
    record.name = std::move(name);
    return record;
}

// --- The text as written

TEST(PlayersFileText, AnnWithHerStatisticsIsWrittenByteForByte) {
    Vars settings;
    Vars roster = new_roster();
    ASSERT_TRUE(create_player(roster, "Ann", settings).ok());
    // Arguments are kills, then deaths. The four calls add up to 3 kills, 1 death and 4 games; the
    // two calls with zeros still count as games played.
    record_game_stats(roster, 2, 0);
    record_game_stats(roster, 1, 1);
    record_game_stats(roster, 0, 0);
    record_game_stats(roster, 0, 0);
    ASSERT_TRUE(record_solo_hiscore(roster, 12000));
    clear_unused_roster_slots(roster);

    EXPECT_EQ(save_players(roster), std::string(kHead) +
                                        "PlayersFile(\r\n"
                                        "    last_selection: 0,\r\n"
                                        "    players: [\r\n"
                                        "        PlayerRecord(\r\n"
                                        "            name: \"Ann\",\r\n"
                                        "            kills: 3,\r\n"
                                        "            deaths: 1,\r\n"
                                        "            games: 4,\r\n"
                                        "            solo_best: 12000,\r\n"
                                        "        ),\r\n"
                                        "    ],\r\n"
                                        ")\n");
    // render_players reports failure in its result while save_players returns the text directly;
    // for a valid roster both must give the same bytes.
    auto rendered = render_players(roster);
    ASSERT_TRUE(rendered.ok()) << rendered.error();
    EXPECT_EQ(*rendered, save_players(roster));
}

TEST(PlayersFileText, AnEmptyRosterIsWrittenByteForByte) {
    // The selection is written even when it is 0, and an empty list stays on one line.
    EXPECT_EQ(save_players(new_roster()), std::string(kHead) +
                                              "PlayersFile(\r\n"
                                              "    last_selection: 0,\r\n"
                                              "    players: [],\r\n"
                                              ")\n");
    // A roster with no keys at all writes the same.
    EXPECT_EQ(save_players(Vars{}), save_players(new_roster()));
}

TEST(PlayersFileText, AbsentCountsAreLeftOutAndNamesEscaped) {
    PlayersFile file;
    file.last_selection = 1;
    file.players = {named("Al \"Q\" \\ \xc3\xa9"), named("Bo")};
    // Larger than 32 bits can hold (4294967295), so it shows that the best score is written as a
    // wider number than the other counts.
    file.players[1].solo_best = 5000000000;
    // render_user_file writes the attribute line and the second argument as a comment, then
    // whatever the callback writes. Quotes and backslashes in a name are escaped, while \xc3\xa9
    // goes out as it is.
    auto text = render_user_file([&](ron::Writer& w) { return write_players_file(file, w); }, "h");
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text,
              "#![enable(implicit_some)]\r\n// h\nPlayersFile(\r\n"
              "    last_selection: 1,\r\n"
              "    players: [\r\n"
              "        PlayerRecord(\r\n"
              "            name: \"Al \\\"Q\\\" \\\\ \xc3\xa9\",\r\n"
              "        ),\r\n"
              "        PlayerRecord(\r\n"
              "            name: \"Bo\",\r\n"
              "            solo_best: 5000000000,\r\n"
              "        ),\r\n"
              "    ],\r\n"
              ")\n");
    EXPECT_EQ(read_ok(*text), file);
}

// --- Reading

TEST(PlayersFileReader, ReadsWhatItAccepts) {
    // A record without a name field reads as one with an empty name.
    PlayerRecord kills_only = named("");
    kills_only.kills = 3;
    PlayerRecord full = named("Ann");
    full.kills = 3;
    // An explicit 0 has to stay a present value and not turn into an absent count.
    full.deaths = 0;
    // The largest 32-bit value, given as 0xFFFFFFFF in the text below, so hexadecimal is covered
    // too.
    full.games = 4294967295;
    full.solo_best = 5000000000;
    struct Case {
        const char* text;
        PlayersFile file;
    };
    // Struct names may be left out, fields may come in a different order, and comments may stand
    // before, inside and after the value. With implicit_some on, a bare 3 and Some(3) are both
    // accepted. The selection reaches up to the largest 64-bit number.
    const Case kCases[] = {
        {"PlayersFile()", {}},
        {"()", {}},
        {" // nothing here\n( /* at all */ ) // end", {}},
        {"(last_selection: 4)", {4, {}}},
        // Without the attribute an optional value is written Some(...) or None.
        {"(players: [(kills: Some(3), deaths: None)])", {0, {kills_only}}},
        {"#![enable(implicit_some)]\n(players: [PlayerRecord(kills: 3)])", {0, {kills_only}}},
        {"#![enable(implicit_some)]\n(players: [(solo_best: 5000000000, games: 0xFFFFFFFF, "
         "deaths: 0, kills: Some(3), name: \"Ann\")], last_selection: 0)",
         {0, {full}}},
        // Unknown fields are skipped at both levels, whatever their shape.
        {"(version: 2, players: [(name: \"Ann\", colour: Some((1, [2]))), ()], extra: {\"a\": "
         "B(c: 1)})",
         {0, {named("Ann"), named("")}}},
        {"(last_selection: 18446744073709551615)", {18446744073709551615u, {}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_ok(c.text), c.file);
    }
}

TEST(PlayersFileReader, RefusesMalformedFiles) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Columns count from 1 and the end is exclusive: in the second text the repeated name fills
    // columns 15 to 21, reported as 1:15-1:22. A field set to None still counts as given, so a
    // second deaths is a duplicate. Numbers outside the range and numbers with a fraction get
    // different messages. Cases without a position check the wording alone.
    const Case kCases[] = {
        {"(players: [(kills: 3)])", "1:19-1:20: Expected option"},
        {"(players: [], players: [])",
         "1:15-1:22: Unexpected duplicate field named `players` in `PlayersFile`"},
        {"(players: [(deaths: None, deaths: Some(1))])",
         "1:27-1:33: Unexpected duplicate field named `deaths` in `PlayerRecord`"},
        {"(players: [(kills: Some(-1))])", "Integer is out of bounds"},
        {"(players: [(games: Some(5000000000))])", "Integer is out of bounds"},
        {"(players: [(kills: Some(1.5))])", "Expected integer"},
        {"(last_selection: -1)", "Integer is out of bounds"},
        {"(players: [(name: 3)])", "Expected string"},
        {"Players()", "Expected struct `PlayersFile` but found `Players`"},
        {"(players: [Player()])", "Expected struct `PlayerRecord` but found `Player`"},
        {"() x", "1:3-1:4: Non-whitespace trailing characters"},
        {"", "1:1: Expected opening `(` for struct `PlayersFile`"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(read_error(c.text).find(c.error), std::string::npos) << read_error(c.text);
    }
}

// The brackets sit in an unknown field, whose value is skipped but still walked through, so the
// depth limit must hold there too. 200 levels is past it.
TEST(PlayersFileReader, RefusesNestingPastTheLimit) {
    std::string deep = "(extra: ";
    for (int i = 0; i < 200; ++i) {
        deep += "[";
    }
    for (int i = 0; i < 200; ++i) {
        deep += "]";
    }
    deep += ")";
    EXPECT_NE(read_error(deep).find("Exceeded recursion limit"), std::string::npos)
        << read_error(deep);
}

// --- Conversions

TEST(RosterConversion, FileToRosterKeepsSixRecordsAndPullsTheSelectionBack) {
    // Slots run from 0 to 5, so P6 and P7 are dropped and selection 7 becomes 5, the last player
    // kept. With no players, selection 3 becomes 0.
    PlayersFile eight;
    eight.last_selection = 7;
    for (int i = 0; i < 8; ++i) {
        eight.players.push_back(named("P" + std::to_string(i)));
    }
    const Vars roster = players_file_to_roster(eight);
    EXPECT_EQ(player_count(roster), 6u);
    EXPECT_EQ(last_selection(roster), 5u);
    EXPECT_EQ(player_name_at(roster, 5), "P5");
    EXPECT_FALSE(has_setting(roster, "players.name6"));

    const Vars none = players_file_to_roster(PlayersFile{3, {}});
    EXPECT_EQ(player_count(none), 0u);
    EXPECT_EQ(last_selection(none), 0u);
}

TEST(RosterConversion, CountsComeBackInTheFormTheRosterWrites) {
    // Kills and deaths share one stored text, so kills without deaths cannot be stored: no cratio0
    // key is made and the 5 is gone when the record is read back.
    PlayerRecord lone_kills = named("Lone");
    lone_kills.kills = 5;
    PlayerRecord big = named("Big");
    big.kills = 999999;
    big.deaths = 1000000;
    big.games = 1234567;
    big.solo_best = 18446744073709551615u;
    const Vars roster = players_file_to_roster(PlayersFile{0, {lone_kills, big}});
    EXPECT_FALSE(has_setting(roster, "players.cratio0"));
    // Counts are stored with six significant digits. 999999 still fits in plain form, while
    // 1000000 turns into 1e+006 and 1234567 into 1.23457e+006.
    EXPECT_EQ(read_player_cratio(roster, 1), "999999 1e+006");
    EXPECT_EQ(read_player_cmissions(roster, 1), "1.23457e+006");

    EXPECT_EQ(roster_to_player_record(roster, 0), named("Lone"));
    PlayerRecord back = big;
    // 1.23457e+006 reads back as 1234570, so the last digits of the games are lost. The best score
    // is not rounded this way and survives at the full 64-bit maximum.
    back.games = 1234570;
    EXPECT_EQ(roster_to_player_record(roster, 1), back);
}

TEST(RosterConversion, AKillsAndDeathsTextWithTwoSpacesGivesNeither) {
    Vars roster;
    // Stored the way the roster holds it, scrambled for slot 0, so the refusal comes from the text
    // itself and not from the scrambling. Exactly one space may part the two counts. The games
    // text "012" is refused for its leading zero.
    store_setting(roster, "players.cratio0",
                  Text{game::scramble_value(roster_slot_scrambler(0), "3  1")});
    store_setting(roster, "players.cmissions0",
                  Text{game::scramble_value(roster_slot_scrambler(0), "012")});
    const PlayerRecord record = roster_to_player_record(roster, 0);
    EXPECT_FALSE(record.kills);
    EXPECT_FALSE(record.deaths);
    EXPECT_FALSE(record.games);
}

TEST(RosterConversion, StoredCountsReadOnlyInTheirWrittenForm) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> count;
    };
    // A text is accepted if writing its number would give the same text again. "1000000" therefore
    // fails, as that number is written 1e+006. 4.29497e+009 stands for 4294970000, just above the
    // 32-bit maximum of 4294967295.
    const Case kCases[] = {
        {"12", 12},
        {"0", 0},
        {"999999", 999999},
        {"1e+006", 1000000},
        {"1.23457e+006", 1234570},
        {"4.29497e+009", std::nullopt},  // past 32 bits
        {"012", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"+12", std::nullopt},
        {"1000000", std::nullopt},
        {"1.5", std::nullopt},
        {"-1", std::nullopt},
        {"---", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_stored_count(c.text), c.count);
    }
}

TEST(RosterConversion, SaveAndLoadKeepRosterAndBytes) {
    Vars settings;
    Vars roster = new_roster();
    for (const char* name : {"Ann", "Bob", "Cy"}) {
        ASSERT_TRUE(create_player(roster, name, settings).ok());
    }
    // Statistics go to the selected player, so Ann is selected before hers are recorded and Cy
    // before his. Cy therefore remains the last selection, slot 2, which the loaded roster must
    // repeat.
    ASSERT_TRUE(select_player(roster, 0, settings).ok());
    record_game_stats(roster, 999999, 17);
    ASSERT_TRUE(record_solo_hiscore(roster, 123456789));
    ASSERT_TRUE(select_player(roster, 2, settings).ok());
    record_game_stats(roster, 0, 3);
    clear_unused_roster_slots(roster);

    const std::string text = save_players(roster);
    auto loaded = load_players_text(text);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(last_selection(*loaded), 2u);
    for (std::size_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(roster_row(*loaded, slot), roster_row(roster, slot));
        EXPECT_EQ(roster_to_player_record(*loaded, slot), roster_to_player_record(roster, slot));
    }
    // The second column is kills divided by deaths: 999999 / 17 = 58823.4705..., shown as
    // 58823.47.
    EXPECT_EQ(roster_row(*loaded, 0), (PlayerProfile{"Ann", "58823.47", "1", "123456789"}));
    // Saving what was loaded must give the same bytes, otherwise the file would shift a little
    // with each start and save.
    EXPECT_EQ(save_players(*loaded), text);
    // Loading again gives the same store, key for key.
    auto again = load_players_text(save_players(*loaded));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *loaded);
}

TEST(RosterConversion, LoadingClearsUnusedSlotsAndReportsTheReadersError) {
    auto loaded = load_players_text("(players: [(name: \"Ann\")])");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(player_count(*loaded), 1u);
    EXPECT_EQ(get_setting_string(*loaded, "players.name0"), "Ann");
    // Slot 5 has no player, yet its key exists with empty text. A count that is absent shows as
    // "---" in the row, as Ann's do.
    EXPECT_TRUE(has_setting(*loaded, "players.hiscore5"));
    EXPECT_EQ(get_setting_string(*loaded, "players.hiscore5"), "");
    EXPECT_EQ(roster_row(*loaded, 0), (PlayerProfile{"Ann", "---", "---", "---"}));

    // The reader's message and position must come through unchanged as the error of the load.
    auto bad = load_players_text("(players: [(kills: 3)])");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "1:19-1:20: Expected option");
}

// A name in players.ron gets what a typed name gets: at most 16 characters
// after cleaning. Written back, the file holds the short name.
TEST(RosterConversion, ANameFromTheFileHoldsNoMoreThanATypedOne) {
    PlayersFile file;
    // 10 << 20 is 10485760 characters, cut to 16. In the second name the dot, the underscores and
    // the outer blanks go. The third has 17 characters in 21 bytes and loses just its last letter,
    // which shows that the limit counts characters and does not split a two-byte one.
    file.players = {named(std::string(10 << 20, 'a')), named("  Dr. Who__"),
                    named("\xc3\xa9t\xc3\xa9 et \xc3\xa9t\xc3\xa9 encore")};
    auto text = render_user_file([&](ron::Writer& w) { return write_players_file(file, w); }, "h");
    ASSERT_TRUE(text.ok()) << text.error();
    auto loaded = load_players_text(*text);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(player_name_at(*loaded, 0), std::string(16, 'a'));
    EXPECT_EQ(player_name_at(*loaded, 1), "Dr Who");
    EXPECT_EQ(player_name_at(*loaded, 2), "\xc3\xa9t\xc3\xa9 et \xc3\xa9t\xc3\xa9 encor");
    Vars settings;
    ASSERT_TRUE(select_player(*loaded, 0, settings).ok());
    // Selecting a player copies the name into the settings, so the short form has to arrive there
    // as well.
    EXPECT_EQ(get_setting_string(settings, "player.name"), std::string(16, 'a'));
    const std::string saved = save_players(*loaded);
    // Makes sure the huge name is gone from the saved text and not merely cut when displayed.
    EXPECT_LT(saved.size(), 1000u);
    EXPECT_NE(saved.find("\"" + std::string(16, 'a') + "\""), std::string::npos);
}

// A name whose first character is dropped leaves no gap in front, so what is
// written reads back the same, from players.ron as from the earlier game's
// players script.
TEST(RosterConversion, ACleanedNameReadsBackAsItWasWritten) {
    PlayersFile file;
    // Dropping the dot leaves a blank in front of the quote, so blanks have to be trimmed after
    // the characters are removed. Otherwise a second load would trim it and save different bytes.
    file.players = {named(". \"Ren\xc3\xa9\"")};
    auto text = render_user_file([&](ron::Writer& w) { return write_players_file(file, w); }, "h");
    ASSERT_TRUE(text.ok()) << text.error();
    auto loaded = load_players_text(*text);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(player_name_at(*loaded, 0), "\"Ren\xc3\xa9\"");
    const std::string saved = save_players(*loaded);
    auto again = load_players_text(saved);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(save_players(*again), saved);

    // The script holds the accented letter as the single byte \xe9. What the import saves must
    // load again and save to the same bytes.
    const std::string imported = save_players(import_legacy_roster(
        "$playerList::count = 1;\r\n$playerList::name0 = \". \\\"Ren\xe9\\\"\";\r\n"));
    auto read_back = load_players_text(imported);
    ASSERT_TRUE(read_back.ok()) << read_back.error();
    EXPECT_EQ(save_players(*read_back), imported);
}

TEST(RosterConversion, ImportsTheEarlierPlayersScript) {
    // Scrambles a value with the key of its slot, as the script is expected to hold it. A value
    // scrambled for one slot does not read in another.
    const auto scrambled = [](std::size_t slot, std::string_view plain) {
        return game::scramble_value(roster_slot_scrambler(slot), plain);
    };
    const std::string script =
        "$playerList::count = 4;\n"
        "$playerList::lastSelection = \"-1\";\n"
        "$playerList::name0 = \"Ann\";\n"
        "$playerList::hiscore0 = \"" +
        scrambled(0, "1234.6") +
        "\";\n"
        "$playerList::cmissions0 = \"" +
        scrambled(0, "7") +
        "\";\n"
        "$PlayerList::Name1 = \"Bob\";\n"
        "$playerList::hiscore1 = \"" +
        scrambled(1, "-5") +
        "\";\n"
        "$playerList::name2 = \"Cy\";\n"
        // Scrambled for another slot: no best score.
        "$playerList::hiscore2 = \"" +
        scrambled(0, "900") +
        "\";\n"
        "$playerList::name3 = \"Di\";\n"
        "$playerList::hiscore3 = \"\";\n"
        "$playerList::cratio3 = \"0a1b2c3d\";\n";
    // Variable names match in either case, so $PlayerList::Name1 still gives Bob. The selection
    // "-1" becomes 0.
    Vars roster = import_legacy_roster(script);
    EXPECT_EQ(player_count(roster), 4u);
    EXPECT_EQ(last_selection(roster), 0u);
    // The best score is unscrambled into plain text on import: 1234.6 rounds to 1235 and -5 is
    // raised to 0. Cy's was scrambled for slot 0 but stands in slot 2, so it ends up empty, like
    // Di's empty one.
    EXPECT_EQ(get_setting_string(roster, "players.hiscore0"), "1235");
    EXPECT_EQ(get_setting_string(roster, "players.hiscore1"), "0");
    EXPECT_EQ(get_setting_string(roster, "players.hiscore2"), "");
    EXPECT_EQ(get_setting_string(roster, "players.hiscore3"), "");
    EXPECT_EQ(roster_row(roster, 0), (PlayerProfile{"Ann", "---", "7", "1235"}));
    EXPECT_EQ(roster_row(roster, 1), (PlayerProfile{"Bob", "---", "---", "0"}));
    EXPECT_EQ(roster_row(roster, 2), (PlayerProfile{"Cy", "---", "---", "---"}));

    // Written as players.ron and read back, as the start-up loader does.
    auto loaded = load_players_text(save_players(roster));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // Kills and deaths stay absent, because the script has no cratio0 for Ann. Di's cratio3 yields
    // no counts, so her record holds just the name.
    PlayerRecord ann = named("Ann");
    ann.games = 7;
    ann.solo_best = 1235;
    EXPECT_EQ(roster_to_player_record(*loaded, 0), ann);
    EXPECT_EQ(roster_to_player_record(*loaded, 3), named("Di"));
}

}  // namespace
}  // namespace kr::shell
