/*
 * Exercises the level-select progress store, which holds two lists: the highest level reached by
 * each player name, and the start level belonging to rows of the high-score table. The first tests
 * change a Progress in memory and then read it back through the same functions the menu would use.
 * The next group turns it into file text and back, pinning the exact bytes written, the forms
 * accepted on reading and the error text for each fault. The last group builds the same structure
 * from the variables of an earlier game's script. Throughout, names in the reached list match
 * without regard to case, while start entries match table rows exactly.
 */
#include "shell/progress.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/legacy.h"
#include "shell/roster.h"

namespace kr::shell {
namespace {

using Reached = std::vector<std::pair<std::string, std::uint32_t>>;
using Starts = std::vector<std::optional<std::uint32_t>>;

std::vector<HiScore> table_of(std::initializer_list<HiScore> rows) {
    return std::vector<HiScore>(rows);
}

// --- Reached levels

TEST(Progress, AMarkOnlyRisesAndKeepsTheFirstSpellingOfTheName) {
    Progress p;
    EXPECT_TRUE(mark_level_reached(p, "Pilot", 5));
    // The lookup ignores case, so PILOT finds the Pilot pair. Level 3 is below the stored 5, so
    // the call returns false and the list keeps its value and spelling.
    EXPECT_FALSE(mark_level_reached(p, "PILOT", 3));
    EXPECT_EQ(p.reached, (Reached{{"Pilot", 5}}));
    // The same level changes nothing either, so nothing is written.
    EXPECT_FALSE(mark_level_reached(p, "Pilot", 5));
    // A higher level under another spelling raises the existing pair in place: 5 becomes 7, no
    // second pair appears and the name stays Pilot. The true result tells the caller that there is
    // something to save.
    EXPECT_TRUE(mark_level_reached(p, "pilot", 7));
    EXPECT_EQ(p.reached, (Reached{{"Pilot", 7}}));
    EXPECT_TRUE(mark_level_reached(p, "Ann", 1));
    EXPECT_EQ(p.reached, (Reached{{"Pilot", 7}, {"Ann", 1}}));
    // An empty name is refused however high the level, so the list still has its two pairs.
    EXPECT_FALSE(mark_level_reached(p, "", 9));
    EXPECT_EQ(p.reached.size(), 2u);
}

TEST(Progress, TheReachedLevelIsAtLeastOne) {
    // Two spellings of one name and a level 0 are possible in a hand-edited file.
    Progress p;
    p.reached = {{"Pilot", 3}, {"PILOT", 9}, {"Zero", 0}};
    // The search stops at the first pair that matches. The answer is 3 even though a later
    // spelling of the same name holds 9.
    EXPECT_EQ(level_value_by_name(p, "pilot"), 3u);
    // A stored 0 is raised to 1 on reading. Unknown names and the empty name get the same floor,
    // so a caller can use the result as a level without checking it.
    EXPECT_EQ(level_value_by_name(p, "Zero"), 1u);
    EXPECT_EQ(level_value_by_name(p, "Nobody"), 1u);
    EXPECT_EQ(level_value_by_name(p, ""), 1u);
    // The first pair is the one raised, too.
    EXPECT_TRUE(mark_level_reached(p, "PILOT", 4));
    // Level 4 beats the 3 in the first pair, and that alone decides the result. The 9 under the
    // second spelling is neither consulted nor changed.
    EXPECT_EQ(p.reached[0], (std::pair<std::string, std::uint32_t>{"Pilot", 4}));
    EXPECT_EQ(p.reached[1].second, 9u);
}

TEST(Progress, ForgettingAPlayerRemovesEverySpellingAndLeavesTheStarts) {
    Progress p;
    p.reached = {{"Gunner", 4}, {"Ann", 2}, {"GUNNER", 6}, {"Bob", 3}};
    p.starts = {{"Gunner", 500, 6, 4}};
    // The call filters the reached list, not the starts. Both Gunner spellings go and the others
    // keep their order, while the start entry stays because it belongs to a score row rather than
    // to the player's progress.
    forget_level_starts(p, "gunner");
    EXPECT_EQ(p.reached, (Reached{{"Ann", 2}, {"Bob", 3}}));
    EXPECT_EQ(p.starts, (std::vector<HiScoreStart>{{"Gunner", 500, 6, 4}}));
}

// --- Start levels

TEST(Progress, ARunBegunLaterRecordsItsStartBesideItsRow) {
    Progress p;
    const std::vector<HiScore> rows =
        table_of({{"Ace", 90000, 20}, {"Bea", 50000, 12}, {"Cal", 41000, 9}, {"Dan", 3000, 2}});
    // The new entry copies name, score and level from the row and adds the start level 4. Those
    // three copied fields are what later ties the entry to its table row, so a row differing in
    // one of them, such as level 8 instead of 9, finds no start.
    record_level_start(p, HiScore{"Cal", 41000, 9}, 4, rows);
    EXPECT_EQ(p.starts, (std::vector<HiScoreStart>{{"Cal", 41000, 9, 4}}));
    // The answer has one element for each table row, in table order, and an empty optional where
    // no start is recorded. Cal is the third row, so the 4 stands at index 2.
    EXPECT_EQ(list_level_starts(p, rows), (Starts{std::nullopt, std::nullopt, 4, std::nullopt}));
    // Names are compared byte for byte.
    EXPECT_EQ(list_level_starts(p, table_of({{"cal", 41000, 9}, {"Cal", 41000, 8}})),
              (Starts{std::nullopt, std::nullopt}));
}

// A solo game begun at level 4 that ends on level 9: the roster, the table
// and the start list are brought up to date as the host does it.
TEST(Progress, ASoloResultRaisesTheBestScoreEntersTheTableAndKeepsItsStart) {
    Vars roster = new_roster();
    Vars settings;
    ASSERT_EQ(create_player(roster, "Pilot", settings).value(), 0u);
    std::vector<HiScore> table = default_hiscore_table();
    // The level the run ended on and the level it began on are separate fields: 9 goes into the
    // score table, 4 into the start list.
    SoloRun run;
    run.score = 320000;
    run.level_number = 9;
    run.start_level = 4;
    run.lives = 1;
    run.kills = {2, 1, 0, 0};
    // This one call raises the player's best score in the roster, inserts the row into the table
    // and clears the run's lives and kills. The rank counts from zero, so 2 is the third row. The
    // start level survives the call, which the later step relies on.
    const auto [inserted, rank] = record_solo_result(run, roster, table, "Pilot");
    EXPECT_TRUE(inserted);
    EXPECT_EQ(rank, 2u);
    EXPECT_EQ(run.lives, 0);
    EXPECT_EQ(run.kills, (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(player_hiscore(roster, 0), 320000u);
    EXPECT_EQ(table[2], (HiScore{"Pilot", 320000, 9}));

    Progress p;
    const std::vector<HiScore> rows = valid_hiscore_table(table).value();
    // The table must already contain the new row here, because entries without a matching row are
    // dropped. The rank from the insertion picks that row out of the checked table.
    record_level_start(p, rows[rank], run.start_level, rows);
    Starts expected(10, std::nullopt);
    expected[2] = 4;
    EXPECT_EQ(list_level_starts(p, rows), expected);

    // A score that earns no place leaves the table as it is.
    run.score = 10;
    // With no place earned, the rank equals the table length of 10, one past the last row, so it
    // must not be used as an index when the first value is false.
    EXPECT_EQ(record_solo_result(run, roster, table, "Pilot"), std::make_pair(false, 10u));
    EXPECT_EQ(player_hiscore(roster, 0), 320000u);
}

TEST(Progress, ARunFromLevelOneAddsNothingButStillDropsRowsThatLeftTheTable) {
    Progress p;
    p.starts = {{"Old", 100, 3, 2}, {"Kept", 500, 7, 5}};
    const std::vector<HiScore> rows = table_of({{"New", 9000, 6}, {"Kept", 500, 7}});
    // A start of 1 is not recorded, so New gets no entry. The list is still compared with the
    // table: Old has no row there and goes, Kept matches on name, score and level and stays.
    record_level_start(p, HiScore{"New", 9000, 6}, 1, rows);
    EXPECT_EQ(p.starts, (std::vector<HiScoreStart>{{"Kept", 500, 7, 5}}));
    // No new row, and an empty table: nothing is left.
    record_level_start(p, std::nullopt, 9, {});
    // With an empty table no entry can match, so all of them go. The start value 9 has no effect
    // because no row was passed with it.
    EXPECT_TRUE(p.starts.empty());
}

TEST(Progress, OfEqualRowsTheLatestStartAddedComesFirst) {
    Progress p;
    const HiScore row{"Pilot", 1000, 5};
    record_level_start(p, row, 2, table_of({row}));
    record_level_start(p, row, 3, table_of({row, row}));
    // New entries are put at the front, so the start 3 recorded second stands before the 2
    // recorded first.
    EXPECT_EQ(p.starts, (std::vector<HiScoreStart>{{"Pilot", 1000, 5, 3}, {"Pilot", 1000, 5, 2}}));
    // Each entry serves one row. The first equal row takes 3, X has none, the next equal row takes
    // 2, and the last finds the list used up and gets nothing.
    EXPECT_EQ(list_level_starts(p, table_of({row, {"X", 1, 1}, row, row})),
              (Starts{3, std::nullopt, 2, std::nullopt}));
    // The table lost one of the two rows: the row keeps the start that
    // stands last in the list.
    record_level_start(p, std::nullopt, 1, table_of({row}));
    EXPECT_EQ(p.starts, (std::vector<HiScoreStart>{{"Pilot", 1000, 5, 2}}));
}

// --- The file

constexpr const char* kEmptyFile =
    "#![enable(implicit_some)]\r\n"
    "// Korvel level-select progress.\n"
    "Progress(\r\n"
    "    reached: [],\r\n"
    "    starts: [],\r\n"
    ")\n";

// The exact text expected for sample(), so the two must be changed together. Lines end in CR LF
// except for the comment line and the last one, which end in LF alone. Quotes inside a name are
// escaped with a backslash.
constexpr const char* kSampleFile =
    "#![enable(implicit_some)]\r\n"
    "// Korvel level-select progress.\n"
    "Progress(\r\n"
    "    reached: [\r\n"
    "        (\"Pilot\", 5),\r\n"
    "        (\"Ann \\\"A\\\"\", 4294967295),\r\n"
    "    ],\r\n"
    "    starts: [\r\n"
    "        HiScoreStart(\r\n"
    "            name: \"Ann\",\r\n"
    "            score: 18446744073709551615,\r\n"
    "            level: 9,\r\n"
    "            start: 4,\r\n"
    "        ),\r\n"
    "    ],\r\n"
    ")\n";

// The level 4294967295 and the score 18446744073709551615 are the largest values of their 32-bit
// and 64-bit fields, so a detour through a smaller or floating type would show up in the text or
// in the round trip.
Progress sample() {
    Progress p;
    p.reached = {{"Pilot", 5}, {"Ann \"A\"", 4294967295u}};
    p.starts = {{"Ann", 18446744073709551615u, 9, 4}};
    return p;
}

TEST(ProgressFile, IsWrittenInTheUserFileShape) {
    EXPECT_EQ(save_progress(Progress{}), kEmptyFile);
    EXPECT_EQ(save_progress(sample()), kSampleFile);
    // Rendering reports failure through its result while saving hands back the text directly. For
    // the same input both must give the same bytes.
    auto rendered = render_progress(sample());
    ASSERT_TRUE(rendered.ok()) << rendered.error();
    EXPECT_EQ(*rendered, kSampleFile);
}

TEST(ProgressFile, ReadsBackWhatItWrites) {
    for (const Progress& p : {Progress{}, sample()}) {
        auto back = load_progress_text(save_progress(p));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, p);
    }
}

TEST(ProgressFile, ReadsTheFormsTheRulesAllow) {
    struct Case {
        const char* text;
        Reached reached;
        std::vector<HiScoreStart> starts;
    };
    // The struct name, a missing list, trailing commas, comments and the order of fields are all
    // optional matters for the reader. The level 0 for b is kept as read: the floor of 1 is
    // applied when a level is looked up, not when the file is loaded.
    const Case kCases[] = {
        {"()", {}, {}},
        {"Progress()", {}, {}},
        {"// a note\n(reached: [(\"a\", 1)],) /* end */ // tail", {{"a", 1}}, {}},
        // No starts field: an empty list.
        {"Progress(reached: [(\"a\", 2), (\"b\", 0,)])", {{"a", 2}, {"b", 0}}, {}},
        {"(starts: [(start: 3, level: 2, score: 1, name: \"x\")], reached: [])",
         {},
         {{"x", 1, 2, 3}}},
        // Unknown fields are skipped with their values at both levels.
        {"(version: Some([1, (a: 2)]), starts: [HiScoreStart(name: \"x\", rank: 0, score: 1, "
         "level: 2, start: 3)])",
         {},
         {{"x", 1, 2, 3}}},
        {"#![enable(implicit_some)]\r\n// h\nProgress(reached: [(\"\xc3\xa9\", 7)])\n",
         {{"\xc3\xa9", 7}},
         {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto p = read_progress_file(c.text);
        ASSERT_TRUE(p.ok()) << p.error().to_string();
        EXPECT_EQ(p->reached, c.reached);
        EXPECT_EQ(p->starts, c.starts);
    }
}

TEST(ProgressFile, AnyFaultMakesTheWholeFileUnreadable) {
    struct Case {
        std::string text;
        const char* error;
    };
    // Positions are line and column counted from 1, with the end just past the faulty text. In the
    // -1 case the minus sign is at column 26 and the digit at 27, which gives 1:26-1:28. The value
    // 4294967296 is one more than a 32-bit level can hold.
    const Case kCases[] = {
        {"Progress(reached: [(\"a\", 1, 2)])", "1:28-1:29: Expected closing `)`"},
        {"Progress(reached: [(\"a\")])",
         "1:21-1:24: Expected a tuple of size 2 but found one element instead"},
        {"Progress(reached: [(1, \"a\")])", "1:20-1:21: Expected string"},
        {"Progress(reached: [(\"a\", -1)])", "1:26-1:28: Integer is out of bounds"},
        {"Progress(reached: [(\"a\", 4294967296)])", "1:26-1:36: Integer is out of bounds"},
        {"Progress(reached: [Pair(\"a\", 1)])", "1:19-1:20: Expected opening `(`"},
        {"Progress(starts: [(name: \"a\", score: 1, level: 2)])",
         "1:48-1:49: Unexpected missing field named `start` in `HiScoreStart`"},
        {"Progress(starts: [(name: \"a\", score: 18446744073709551616, level: 2, start: 3)])",
         "1:38-1:58: Integer is out of bounds"},
        {"Progress(starts: [(name: \"a\", score: 1, level: 2, start: 3, level: 4)])",
         "1:61-1:66: Unexpected duplicate field named `level` in `HiScoreStart`"},
        {"Progress(reached: [], reached: [])",
         "1:23-1:30: Unexpected duplicate field named `reached` in `Progress`"},
        {"Progress(starts: [HiScore(name: \"a\", score: 1, level: 2, start: 3)])",
         "1:19-1:26: Expected struct `HiScoreStart` but found `HiScore`"},
        {"Other()", "1:1-1:6: Expected struct `Progress` but found `Other`"},
        {"Progress() x", "1:11-1:12: Non-whitespace trailing characters"},
        {"Progress(reached: [(\"a\", 1)]) Progress()",
         "1:30-1:31: Non-whitespace trailing characters"},
        {"", "1:1: Expected opening `(` for struct `Progress`"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto p = load_progress_text(c.text);
        ASSERT_FALSE(p.ok());
        EXPECT_EQ(p.error(), c.error);
    }
}

TEST(ProgressFile, NestingStopsAtTheReadersLimit) {
    // An unknown field's value nested one level too deep for the reader.
    auto nested = [](int depth) {
        return "Progress(x: " + std::string(depth, '[') + std::string(depth, ']') + ")";
    };
    // The depths 120 and 200 lie on either side of the limit without fixing its exact value. Even
    // a value that is going to be skipped has to be parsed, so nesting counts there too.
    EXPECT_TRUE(read_progress_file(nested(120)).ok());
    auto deep = read_progress_file(nested(200));
    ASSERT_FALSE(deep.ok());
    EXPECT_NE(deep.error().to_string().find("Exceeded recursion limit"), std::string::npos)
        << deep.error().to_string();
}

// --- The earlier game's script

TEST(LegacyProgress, ImportsTheReachedLevelsAndTheStarts) {
    // The count of 5 covers indices 0 to 4. Index 3 has a level but no name and index 2 has level
    // 0, so three pairs remain. Variable names match without regard to case, which is how the
    // upper-case name for index 3 of the second list is found.
    const Progress p = import_legacy_progress(
        "// saved progress\n"
        "$krProgress::count = 5;\n"
        "$krProgress::name0 = \"Pilot\";\n"
        "$krProgress::level0 = 12;\n"
        "$krProgress::name1 = \"Ann\";\n"
        "$krProgress::level1 = \"2.9\";\n"
        "$krProgress::name2 = \"Zero\";\n"
        "$krProgress::level2 = 0;\n"
        "$krProgress::level3 = 4;\n"
        "$krProgress::name4 = \"Big\";\n"
        "$krProgress::level4 = 99999999999;\n"
        "$krProgress::hsCount = 4;\n"
        "$krProgress::hsName0 = \"Pilot\";\n"
        "$krProgress::hsScore0 = 41000;\n"
        "$krProgress::hsLevel0 = 9;\n"
        "$krProgress::hsStart0 = 4;\n"
        "$krProgress::hsName1 = \"One\";\n"
        "$krProgress::hsScore1 = 100;\n"
        "$krProgress::hsLevel1 = 3;\n"
        "$krProgress::hsStart1 = 1;\n"
        "$krProgress::hsScore2 = 1234.5;\n"
        "$krProgress::hsLevel2 = 0.4;\n"
        "$krProgress::hsStart2 = 2;\n"
        "$KRPROGRESS::HSNAME3 = \"Case\";\n"
        "$krProgress::hsScore3 = -20;\n"
        "$krProgress::hsLevel3 = \"7\";\n"
        "$krProgress::hsStart3 = 3.9;\n");
    // Entries without a name or with level 0 are left out; levels are cut
    // toward zero and clamped.
    EXPECT_EQ(p.reached, (Reached{{"Pilot", 12}, {"Ann", 2}, {"Big", 4294967295u}}));
    // A start of 1 is left out; a missing name stays empty.
    EXPECT_EQ(p.starts, (std::vector<HiScoreStart>{
                            {"Pilot", 41000, 9, 4},
                            {"", 1235, 0, 2},
                            {"Case", 0, 7, 3},
                        }));
}

TEST(LegacyProgress, CountsAreCutToTheirLimits) {
    // Entries on both sides of each limit; only those below it are read.
    std::string script = "$krProgress::count = 5000;\n$krProgress::hsCount = 100;\n";
    // The loop writes entries 4094 to 4097 around the limit of 4096. The count of 5000 is cut to
    // that limit, so 4095 is the last index read.
    for (int i = 4094; i < 4098; ++i) {
        const std::string n = std::to_string(i);
        script +=
            "$krProgress::name" + n + " = \"P" + n + "\";\n$krProgress::level" + n + " = 2;\n";
    }
    // The same check for the start list, whose limit is 64: of the entries 62 to 65 the last two
    // are ignored although the script claims 100. Scores and levels are left out here and read as
    // 0.
    for (int i = 62; i < 66; ++i) {
        const std::string n = std::to_string(i);
        script +=
            "$krProgress::hsName" + n + " = \"S" + n + "\";\n$krProgress::hsStart" + n + " = 2;\n";
    }
    const Progress p = import_legacy_progress(script);
    EXPECT_EQ(p.reached, (Reached{{"P4094", 2}, {"P4095", 2}}));
    EXPECT_EQ(p.starts, (std::vector<HiScoreStart>{{"S62", 0, 0, 2}, {"S63", 0, 0, 2}}));

    const Progress none = import_legacy_progress(
        "$krProgress::count = -3;\n$krProgress::name0 = \"A\";\n$krProgress::level0 = 2;\n"
        "$krProgress::hsCount = \"many\";\n$krProgress::hsStart0 = 5;\n");
    // A negative count and a count that is no number both mean no entries, even though index 0 is
    // present in the script.
    EXPECT_EQ(none, Progress{});
    EXPECT_EQ(import_legacy_progress(""), Progress{});
}

TEST(LegacyProgress, ScoresAreReadThroughTheirText) {
    struct Case {
        const char* value;
        double number;
    };
    // A fractional score is first written with six significant digits and then rounded, so
    // 1234567.5 becomes 1234570 while the whole number 1234567 stays exact. Halves round up: 0.5
    // gives 1. Negative and overflowing values give 0, and 12abc gives its leading 12.
    const Case kCases[] = {
        {"1234567", 1234567},
        // Stored as a 32-bit float, whose text is 1.23457e+006.
        {"1234567.5", 1234570},
        {"1234.5", 1235},
        {"0.5", 1},
        {"0.4", 0},
        {"-20", 0},
        {"\"12abc\"", 12},
        {"\"1e999\"", 0},
        {"\"\"", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        const Vars vars =
            parse_legacy_script_vars(std::string("$krProgress::hsScore7 = ") + c.value + ";\n");
        // The variable is found by joining the given name and index. Index 6 was not set by the
        // script, so it reads as 0, the same as an unreadable value.
        EXPECT_EQ(legacy_progress_number(vars, "hsScore", 7), c.number);
        EXPECT_EQ(legacy_progress_number(vars, "hsScore", 6), 0);
    }
}

}  // namespace
}  // namespace kr::shell
