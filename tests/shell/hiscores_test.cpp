/*
 * Checks the solo high-score table through its whole life: writing, reading, repair, insertion,
 * and import from the earlier game's script. One rule ties the parts together: a table is valid
 * when it has exactly ten rows, and its order is never checked or mended. Saving writes any other
 * size as an empty list, loading turns it into an empty table, and insertion swaps in the built-in
 * table before it ranks the score. The import follows the same all-or-nothing line and gives ten
 * rows or none. Most tests start from rows(n), whose falling scores make a shifted or lost row
 * visible.
 */
#include "shell/hiscores.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/scrambler.h"

namespace kr::shell {
namespace {

using Table = std::vector<HiScore>;

// The line endings are mixed on purpose in the expected bytes: CRLF after the first line and
// through the body, but a bare LF after this comment line and at the very end of the file.
constexpr std::string_view kHead = "#![enable(implicit_some)]\r\n// Korvel solo high scores.\n";

// The name goes in without escaping, so it must hold no quote or backslash. Names that need
// escapes are tested through save_hiscores instead.
std::string entry_text(const HiScore& e) {
    return "(name: \"" + e.name + "\", score: " + std::to_string(e.score) +
           ", level: " + std::to_string(e.level) + ")";
}

// Writes the entries on one line with a comma after the last one, unlike the saved layout, so the
// reader is also tried on text that save_hiscores would not produce.
std::string file_with(const Table& entries) {
    std::string text = "HiScoresFile(entries: [";
    for (const HiScore& e : entries) {
        text += entry_text(e) + ", ";
    }
    return text + "])";
}

// Row i has score 1000 - i and level i, so rows(10) runs from 1000 down to 991 with no two rows
// alike.
Table rows(std::size_t n) {
    Table table;
    for (std::size_t i = 0; i < n; ++i) {
        table.push_back(HiScore{"P" + std::to_string(i), 1000 - i, static_cast<std::uint32_t>(i)});
    }
    return table;
}

// Text that reads gives "(read)", which matches none of the expected messages, so an input
// accepted by mistake fails the comparison without error() being called on a good result.
std::string read_error(std::string_view text) {
    auto file = read_hiscores_file(text);
    return file.ok() ? "(read)" : file.error().to_string();
}

// --- The text as written

TEST(HiScoresText, BeginsAndEndsByteForByte) {
    Table table = default_hiscore_table();
    EXPECT_EQ(insert_hiscore(table, "Ann", 500000, 4), (std::pair<bool, unsigned>{true, 0}));
    // Ann was ranked first with 500000; lowering her score afterwards leaves the table unsorted.
    // The text must still begin with her, which shows that saving keeps the row order.
    table[0].score = 12000;
    const std::string text = save_hiscores(table);
    const std::string begin = std::string(kHead) +
                              "HiScoresFile(\r\n"
                              "    entries: [\r\n"
                              "        HiScore(\r\n"
                              "            name: \"Ann\",\r\n"
                              "            score: 12000,\r\n"
                              "            level: 4,\r\n"
                              "        ),\r\n"
                              "        HiScore(\r\n"
                              "            name: \"Rook\",\r\n"
                              "            score: 498720,\r\n"
                              "            level: 31,\r\n"
                              "        ),\r\n";
    // The insertion pushed out the built-in last row (3170, level 3), so the text now ends with
    // the row of 7320 and its level 5.
    const std::string end =
        "            level: 5,\r\n"
        "        ),\r\n"
        "    ],\r\n"
        ")\n";
    EXPECT_EQ(text.substr(0, begin.size()), begin);
    // Without this check a text shorter than the expected end would make the unsigned subtraction
    // below wrap around.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    auto rendered = render_hiscores(table);
    ASSERT_TRUE(rendered.ok()) << rendered.error();
    EXPECT_EQ(*rendered, text);
}

// A table one row too long is not cut to ten and a short one is not filled up; both are written as
// an empty list.
TEST(HiScoresText, OnlyAValidTableIsWritten) {
    const std::string empty = std::string(kHead) +
                              "HiScoresFile(\r\n"
                              "    entries: [],\r\n"
                              ")\n";
    EXPECT_EQ(save_hiscores(rows(9)), empty);
    EXPECT_EQ(save_hiscores(rows(11)), empty);
    EXPECT_EQ(save_hiscores({}), empty);
}

// The quote, the backslash and the UTF-8 letter in the name have to survive escaping, and both
// numbers sit at the top of their types, where a detour through a signed or floating type would
// change them. Saving the loaded table again must give the same bytes.
TEST(HiScoresText, SaveAndLoadKeepTheTableAndItsBytes) {
    Table table = rows(10);
    table[3].name = "Q \"x\" \\ \xc3\xa9";
    table[0].score = std::numeric_limits<std::uint64_t>::max();
    table[9].level = std::numeric_limits<std::uint32_t>::max();
    const std::string text = save_hiscores(table);
    auto loaded = load_hiscores_text(text);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, table);
    EXPECT_EQ(save_hiscores(*loaded), text);
}

// --- Reading

TEST(HiScoresReader, OnlyTenEntriesMakeATable) {
    struct Case {
        std::string text;
        std::size_t size;
    };
    // A wrong number of entries is no error: the load succeeds with an empty table. In the last
    // case substr(13) cuts off "HiScoresFile(", so that the entries follow an unknown field inside
    // a struct without a name.
    const Case kCases[] = {
        {file_with(rows(10)), 10},
        {file_with(rows(9)), 0},
        {file_with(rows(11)), 0},
        {"HiScoresFile(entries: [])", 0},
        {"HiScoresFile()", 0},
        {"()", 0},
        // Unknown fields are skipped at both levels.
        {"(version: 3, entries: [" +
             std::string("(name: \"A\", score: 1, level: 2, when: (1, 2))") + std::string(", ") +
             entry_text(rows(9)[0]) + "])",
         0},
        {"(version: 3, " + file_with(rows(10)).substr(13), 10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto table = load_hiscores_text(c.text);
        ASSERT_TRUE(table.ok()) << table.error();
        EXPECT_EQ(table->size(), c.size);
    }
    EXPECT_EQ(*load_hiscores_text(file_with(rows(10))), rows(10));
    // read_hiscores_file returns all nine entries as they stand in the file. The rule of ten
    // belongs to load_hiscores_text.
    auto read = read_hiscores_file(file_with(rows(9)));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->entries, rows(9));
}

TEST(HiScoresReader, RefusesMalformedFiles) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Unknown fields are skipped, but a wrong struct name, a repeated field or a missing one
    // refuses the file. 4294967296 is one more than a 32-bit level can hold.
    const Case kCases[] = {
        {"(entries: [(name: \"A\", score: 1)])",
         "Unexpected missing field named `level` in `HiScore`"},
        {"(entries: [(name: \"A\", score: -1, level: 1)])", "Integer is out of bounds"},
        {"(entries: [(name: \"A\", score: 1, level: 4294967296)])", "Integer is out of bounds"},
        {"(entries: [(name: \"A\", score: 1, level: 1, level: 2)])",
         "Unexpected duplicate field named `level` in `HiScore`"},
        {"(entries: [], entries: [])",
         "Unexpected duplicate field named `entries` in `HiScoresFile`"},
        {"HiScores(entries: [])", "Expected struct `HiScoresFile` but found `HiScores`"},
        {"(entries: [Entry(name: \"A\", score: 1, level: 1)])",
         "Expected struct `HiScore` but found `Entry`"},
        {"(entries: []) ()", "Non-whitespace trailing characters"},
        {"(entries: [(name: \"A\", score: 1.0, level: 1)])", "Expected integer"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::string error = read_error(c.text);
        // The message is searched for and not compared whole, which leaves the text around it
        // open. The load must then report exactly the same string as the read.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        auto loaded = load_hiscores_text(c.text);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), error);
    }
}

// --- Valid tables

TEST(HiScoreTable, BuiltInTable) {
    const Table table = default_hiscore_table();
    const std::uint64_t scores[] = {498720, 410010, 310220, 121700, 83080,
                                    45070,  25030,  18640,  7320,   3170};
    // The levels are not in falling order (31, then 34): the rows are ranked by score alone.
    const std::uint32_t levels[] = {31, 34, 27, 15, 12, 10, 8, 8, 5, 3};
    ASSERT_EQ(table.size(), 10u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].score, scores[i]);
        EXPECT_EQ(table[i].level, levels[i]);
        // The names are held only to a shape, four to seven ASCII letters, so they can change
        // without this test changing.
        EXPECT_GE(table[i].name.size(), 4u);
        EXPECT_LE(table[i].name.size(), 7u);
        EXPECT_EQ(
            table[i].name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
    }
}

TEST(HiScoreTable, AnInvalidTableIsReplacedWhole) {
    for (const std::size_t n : {0u, 9u, 11u}) {
        SCOPED_TRACE(n);
        Table table = rows(n);
        // valid_hiscore_table just answers and must leave the table alone, while
        // normalise_hiscore_table replaces it in place and returns the same rows.
        EXPECT_EQ(valid_hiscore_table(table), std::nullopt);
        EXPECT_EQ(table, rows(n));
        EXPECT_EQ(normalise_hiscore_table(table), default_hiscore_table());
        EXPECT_EQ(table, default_hiscore_table());
    }
    Table ten = rows(10);
    EXPECT_EQ(valid_hiscore_table(ten), rows(10));
    EXPECT_EQ(normalise_hiscore_table(ten), rows(10));
    EXPECT_EQ(ten, rows(10));
}

// --- Insertion

TEST(HiScoreTable, InsertRanksByTheScoreAsGiven) {
    // A refused score reports rank 10, one past the last row; its stored value is not looked at.
    struct Case {
        double score;
        bool inserted;
        unsigned rank;
        std::uint64_t stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ranking compares the unrounded score and rounding comes afterwards. 3170.4 beats the last
    // row's 3170 and is then stored as 3170; 410010.5 goes above 410010 and is stored as 410011.
    // NaN ranks above nothing, and 1e30 is cut to the largest 64-bit value.
    const Case kCases[] = {
        {500000, true, 0, 500000},
        {498720, true, 1, 498720},  // below the equal top row
        {3171, true, 9, 3171},
        {3170, false, 10, 0},  // equal to the last row is not enough
        {3170.4, true, 9, 3170},
        {410010.5, true, 1, 410011},
        {nan, false, 10, 0},
        {0, false, 10, 0},
        {-1, false, 10, 0},
        {1e30, true, 0, std::numeric_limits<std::uint64_t>::max()},
        // Ranked first, so kept at the top of the range rather than as 0.
        {inf, true, 0, std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.score);
        Table table = default_hiscore_table();
        EXPECT_EQ(insert_hiscore(table, "Ann", c.score, 7),
                  (std::pair<bool, unsigned>{c.inserted, c.rank}));
        ASSERT_EQ(table.size(), 10u);
        if (!c.inserted) {
            EXPECT_EQ(table, default_hiscore_table());
            continue;
        }
        EXPECT_EQ(table[c.rank], (HiScore{"Ann", c.stored, 7}));
        // Comparing with a plain insert and pop_back shows that the rows below the new one move
        // down by one, the last one falls off and nothing else changes.
        Table expected = default_hiscore_table();
        expected.insert(expected.begin() + c.rank, HiScore{"Ann", c.stored, 7});
        expected.pop_back();
        EXPECT_EQ(table, expected);
    }
}

TEST(HiScoreTable, InsertKeepsTheTablesOwnOrder) {
    // An unsorted table from a file: the new entry goes before the first
    // lower score, and nothing is sorted.
    Table table = rows(10);
    std::swap(table[0], table[5]);
    Table expected = table;
    // After the swap the first row holds 995, so 996.5 goes in front of it. In the sorted rows it
    // would have ranked 4, between 997 and 996.
    EXPECT_EQ(insert_hiscore(table, "New", 996.5, 1), (std::pair<bool, unsigned>{true, 0}));
    expected.insert(expected.begin(), HiScore{"New", 997, 1});
    expected.pop_back();
    EXPECT_EQ(table, expected);

    // A score a fraction above a stored one ranks above it and is stored
    // rounded down to it.
    Table hundred = rows(10);
    hundred[9].score = 100;
    EXPECT_EQ(insert_hiscore(hundred, "Bob", 100.4, 2), (std::pair<bool, unsigned>{true, 9}));
    EXPECT_EQ(hundred[9], (HiScore{"Bob", 100, 2}));
}

TEST(HiScoreTable, InsertIntoAnInvalidTableStartsFromTheBuiltInOne) {
    Table empty;
    // A result of false does not mean the table is untouched: a score of 1 misses the built-in
    // table's 3170, yet the empty table has been replaced by then.
    EXPECT_EQ(insert_hiscore(empty, "Ann", 1, 1), (std::pair<bool, unsigned>{false, 10}));
    EXPECT_EQ(empty, default_hiscore_table());

    Table eleven = rows(11);
    // Rank 3 comes from the built-in scores, where 200000 falls between 310220 and 121700. Against
    // the rows passed in, which stop at 1000, it would have ranked 0.
    EXPECT_EQ(insert_hiscore(eleven, "Ann", 200000, 1), (std::pair<bool, unsigned>{true, 3}));
    EXPECT_EQ(eleven.size(), 10u);
    EXPECT_EQ(eleven[0].name, default_hiscore_table()[0].name);
}

// --- The earlier game's table

struct LegacyRow {
    std::string name;
    // Kept as text because the level's scrambler is made from the exact characters of the score:
    // "1234.6" and "1235" would give different chains.
    std::string score;
    std::string level;
};

// A high-score script as the earlier game laid it out, scrambled with the
// scramblers the import reads it with.
std::string legacy_script(const std::vector<LegacyRow>& rows) {
    std::string script = "// high scores\n";
    for (unsigned i = 0; i < rows.size(); ++i) {
        const LegacyRow& row = rows[i];
        const std::string n = std::to_string(i);
        // Each value is the key to the next. The name needs only the row's index, the score needs
        // the name as well and the level needs the score, so an import has to recover them in that
        // order.
        script += "$solohi::name" + n + " = \"" +
                  game::scramble_value(legacy_hiscore_name_scrambler(i), row.name) + "\";\n";
        script += "$solohi::score" + n + " = \"" +
                  game::scramble_value(chained_legacy_scrambler(i, row.name), row.score) + "\";\n";
        script += "$solohi::level" + n + " = \"" +
                  game::scramble_value(chained_legacy_scrambler(i, row.score), row.level) + "\";\n";
    }
    return script;
}

std::vector<LegacyRow> legacy_rows() {
    std::vector<LegacyRow> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back({"Old" + std::to_string(i), std::to_string(9000 - i * 100), "3"});
    }
    // Rows 1 to 3 hold the awkward values: a fraction that rounds up to 1235, a level beyond 32
    // bits that is cut to 4294967295, negatives and words that become 0, and an empty name.
    rows[1] = {"Caf\xc3\xa9", "1234.6", "5e9"};
    rows[2] = {"Neg", "-5", "-2"};
    rows[3] = {"", "lots", "x"};
    return rows;
}

TEST(LegacyHiScores, TenReadableEntriesGiveTheTable) {
    // A number that can't be used costs only its own value, not the table. The rows also stay in
    // script order, so 1235 remains above the 8100 of the last row.
    const Table table = import_legacy_hiscores(legacy_script(legacy_rows()));
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(table[0], (HiScore{"Old0", 9000, 3}));
    EXPECT_EQ(table[1], (HiScore{"Caf\xc3\xa9", 1235, 4294967295u}));
    EXPECT_EQ(table[2], (HiScore{"Neg", 0, 0}));
    EXPECT_EQ(table[3], (HiScore{"", 0, 0}));
    EXPECT_EQ(table[9], (HiScore{"Old9", 8100, 3}));
}

TEST(LegacyHiScores, ATableThatDoesNotReadWholeGivesNothing) {
    std::vector<LegacyRow> nine = legacy_rows();
    nine.pop_back();
    EXPECT_TRUE(import_legacy_hiscores(legacy_script(nine)).empty());

    // One entry's level scrambled against another score text.
    std::string script = legacy_script(legacy_rows());
    // Row 4's score is "8600", so a level chained to "1" does not decode. The good level4 line
    // earlier in the script does not help, and the one bad field discards all ten rows.
    script += "$solohi::level4 = \"" + game::scramble_value(chained_legacy_scrambler(4, "1"), "3") +
              "\";\n";
    EXPECT_TRUE(import_legacy_hiscores(script).empty());

    // Values another scrambler wrote, as the earlier game's own are.
    std::string foreign;
    // All thirty values are present under the right names, so nothing but the scrambler separates
    // this script from one that imports.
    const game::Scrambler other = game::make_scrambler("their seed", "xy");
    for (int i = 0; i < 10; ++i) {
        for (const char* field : {"name", "score", "level"}) {
            foreign += "$solohi::" + std::string(field) + std::to_string(i) + " = \"" +
                       game::scramble_value(other, "1") + "\";\n";
        }
    }
    EXPECT_TRUE(import_legacy_hiscores(foreign).empty());
    EXPECT_TRUE(import_legacy_hiscores("").empty());
}

}  // namespace
}  // namespace kr::shell
