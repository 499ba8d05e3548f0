/*
 * Checks the helpers that turn patterns, worlds and paths into mission lists, along with the
 * splitter for number fields. Nothing is read from disk: the asset index is filled by hand and the
 * map rows are literals. Most helpers keep the order of their input, while the index listing sorts
 * its result.
 */
#include "shell/mission_lists.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::shell {
namespace {

// The pattern has to cover the whole text, which is why "a.ron.bak" fails. For "*b" against "aab"
// the star first takes nothing; each time b meets an a the star grows by one character, until b
// meets the last one. In the final two cases \xC3\xA9 is a single character of two bytes.
TEST(GlobMatch, MatchesCharactersExactlyWithOneBacktrackingStar) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case kCases[] = {
        {"missions/*.ron", "missions/a.ron", true},
        // The star also takes folders.
        {"missions/*.ron", "missions/sub/b.ron", true},
        {"missions/*.ron", "missions/a.ron.bak", false},
        // Case matters: the index holds lower-case paths.
        {"missions/*.ron", "Missions/a.ron", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*", "", true},
        {"***", "anything at all", true},
        {"", "", true},
        {"", "a", false},
        {"*b", "aab", true},
        {"a*b*c", "axbyc", true},
        {"a*b*c", "axbyd", false},
        // A star meeting a star of the text still stretches past it.
        {"*", "*2", true},
        {"a*", "a*b", true},
        {"m/*.ron", "m/*x.ron", true},
        // '?' is one character, not one byte.
        {"?.ron", "\xC3\xA9.ron", true},
        {"??.ron", "\xC3\xA9.ron", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(glob_match(c.pattern, c.text), c.matches);
    }
}

TEST(GlobFilterNames, ListsEachPathOfBothTablesOnceInSortedOrder) {
    assets::AssetIndex index;
    for (const char* key :
         {"missions/kr1_2.ron", "missions/sub/x.ron", "missions/kr1_1.ron.bak", "data/tank.ron"}) {
        index.files[key] = assets::FileEntry{key, {}};
    }
    // The user's copy of a base file and one of their own.
    index.user_files["missions/kr1_2.ron"] = "missions/KR1_2.ron";
    index.user_files["missions/kr1_1.ron"] = "missions/kr1_1.ron";

    // Four keys in files and two in user_files make five paths, because missions/kr1_2.ron is in
    // both. The keys are listed, not the stored spellings, so KR1_2.ron does not show up.
    EXPECT_EQ(
        index_paths(index),
        (std::vector<std::string>{"data/tank.ron", "missions/kr1_1.ron", "missions/kr1_1.ron.bak",
                                  "missions/kr1_2.ron", "missions/sub/x.ron"}));
    EXPECT_EQ(glob_filter_names(index, "missions/*.ron"),
              (std::vector<std::string>{"missions/kr1_1.ron", "missions/kr1_2.ron",
                                        "missions/sub/x.ron"}));
}

// With the flag set, the world must match exactly, 0 included. Without it, asking for world 0
// gives the maps of the other worlds and leaves the tutorial out. Rows keep their order, so kr2_1
// stays between the two maps of world 1, and ids become lower case in the paths.
TEST(MissionPathsOfWorld, WorldZeroMapsOnlyInARestrictedList) {
    const std::vector<MapListing> maps = {{"KR1_1", 1, "One", ""},
                                          {"tutorial", 0, "Tutorial", ""},
                                          {"kr2_1", 2, "Two", ""},
                                          {"kr1_2", 1, "Three", ""}};
    EXPECT_EQ(mission_paths_of_world(maps, true, 1),
              (std::vector<std::string>{"missions/kr1_1.ron", "missions/kr1_2.ron"}));
    EXPECT_EQ(mission_paths_of_world(maps, true, 0),
              std::vector<std::string>{"missions/tutorial.ron"});
    EXPECT_EQ(mission_paths_of_world(maps, false, 0),
              (std::vector<std::string>{"missions/kr1_1.ron", "missions/kr2_1.ron",
                                        "missions/kr1_2.ron"}));
    EXPECT_TRUE(mission_paths_of_world(maps, true, 4).empty());
}

// Folders and the extension are cut off; a path with neither, like "x", is its own id.
TEST(MissionIdsOfPaths, KeepsTheFileStemInOrder) {
    // Ids are lower case, like the index's paths.
    const std::vector<std::string> paths = {"missions/kr1_1.ron", "missions/sub/Moon.ron", "x"};
    EXPECT_EQ(mission_ids_of_paths(paths), (std::vector<std::string>{"kr1_1", "moon", "x"}));
}

// Each separator ends a piece, so repeated ones are not merged: "1  2" splits into "1", "" and "2"
// and gives 1, 0, 2. Empty text is one empty piece and gives a single 0, not an empty list. A
// piece that is no number, like "x", also counts as 0.
TEST(ParseF64Fields, EveryPieceIsANumberEmptyPiecesZero) {
    struct Case {
        const char* text;
        char separator;
        std::vector<double> values;
    };
    const Case kCases[] = {
        {"0 0 1 90", ' ', {0, 0, 1, 90}},   {"1  2", ' ', {1, 0, 2}}, {"", ' ', {0}},
        {"1.5,-2e1,x", ',', {1.5, -20, 0}}, {" 3 ", ' ', {0, 3, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_f64_fields(c.text, c.separator), c.values);
    }
}

}  // namespace
}  // namespace kr::shell
