/*
 * Checks the path from catalog text to the list of maps a player sees, and the random draw from
 * that list. read_catalog_file turns text into a whole CatalogFile or one error; merge_catalog
 * joins several catalogs, earliest first, with the details of the missions that exist and gives
 * MapListing rows; pick_quick_play_map draws one row with a random state the caller owns. The
 * merge tests build their input with entry() and info() instead of text, so they don't depend on
 * the reader. Expected values are written out in full, since row order and fallback values are
 * part of what is promised.
 */
#include "shell/catalog.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::shell {

// gtest finds this printer by argument-dependent lookup, which does not look into an unnamed
// namespace, so it has to stay outside the one below. The int() matters because a std::uint8_t
// streams as a character, not a number.
static void PrintTo(const MapListing& map, std::ostream* os) {
    *os << "{" << map.id << ", world " << int(map.world) << ", \"" << map.name << "\", \""
        << map.music << "\"}";
}

namespace {

// Gives an empty catalog after a failed read, so the caller's comparison still runs and fails with
// the parse error already reported. EXPECT is used because ASSERT needs a function that returns
// void.
CatalogFile read_ok(std::string_view text) {
    auto file = read_catalog_file(text);
    EXPECT_TRUE(file.ok()) << file.error();
    return file.ok() ? *file : CatalogFile{};
}

// An empty name or music here stands for "not given". The world is different: nullopt lets the id
// decide, while 0 is a given world and stops that.
MissionListInfo info(std::string id, std::string display_name = "", std::string music = "",
                     std::optional<std::uint8_t> world = std::nullopt) {
    return {std::move(id), std::move(display_name), std::move(music), world};
}

// For the text fields nullopt and "" are two different inputs: nullopt falls through to the
// mission's own value, "" does not.
CatalogEntry entry(std::string id, std::optional<std::uint8_t> world = std::nullopt,
                   std::optional<std::string> name = std::nullopt,
                   std::optional<std::string> music = std::nullopt) {
    return {std::move(id), world, std::move(name), std::move(music)};
}

std::vector<std::string> ids_of(const std::vector<MapListing>& maps) {
    std::vector<std::string> ids;
    for (const MapListing& map : maps) {
        ids.push_back(map.id);
    }
    return ids;
}

// A struct name may be left out, an optional value may be bare or inside Some(), and None equals
// leaving the field out. Fields may come in any order, and 255 is the highest world that fits.
TEST(CatalogFile, ReadsEveryFormOfItsFields) {
    EXPECT_EQ(read_ok("()"), CatalogFile{});
    EXPECT_EQ(read_ok("CatalogFile()"), CatalogFile{});
    const CatalogFile file = read_ok(
        "// the maps\n"
        "CatalogFile(\n"
        "  missions: [\n"
        "    (id: \"a\", world: 2),\n"
        "    CatalogEntry(id: \"b\", world: Some(2), name: \"Bee\", music: Some(\"\")),\n"
        "    (id: \"c\", world: None, name: None, music: \"Rock\"),\n"
        "    (world: 255, id: \"d\"),\n"
        "  ],\n"
        "  hidden: [\"target\", r\"raw\"],\n"
        ")\n");
    // Some("") must arrive as an empty string and not as nullopt, because the merge treats a given
    // empty music as a choice of its own.
    EXPECT_EQ(file.missions, (std::vector<CatalogEntry>{
                                 entry("a", 2),
                                 entry("b", 2, "Bee", ""),
                                 entry("c", std::nullopt, std::nullopt, "Rock"),
                                 entry("d", 255),
                             }));
    EXPECT_EQ(file.hidden, (std::vector<std::string>{"target", "raw"}));
}

// Positions are line:column with the end exclusive: in the first world case 300 fills columns 30
// to 32 and is reported as 1:30-1:33. A missing field is reported at the last value read, so
// `(world: 1)` points at the 1.
TEST(CatalogFile, RefusesTheWholeCopyOnAnyError) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case kCases[] = {
        {"", "1:1: Expected opening `(` for struct `CatalogFile`"},
        {"(missions: [(id: \"a\", world: 300)])", "1:30-1:33: Integer is out of bounds"},
        {"(missions: [(id: \"a\", world: -1)])", "1:30-1:32: Integer is out of bounds"},
        {"(missions: [(id: \"a\", title: \"x\")])",
         "1:23-1:28: Unexpected field named `title` in `CatalogEntry`, expected one of `id`, "
         "`world`, `name`, or `music` instead"},
        {"(maps: [])",
         "1:2-1:6: Unexpected field named `maps` in `CatalogFile`, expected either `missions` "
         "or `hidden` instead"},
        {"(missions: [(world: 1)])",
         "1:21-1:22: Unexpected missing field named `id` in `CatalogEntry`"},
        {"(missions: [(id: \"a\", id: \"b\")])",
         "1:23-1:25: Unexpected duplicate field named `id` in `CatalogEntry`"},
        {"(hidden: [1])", "1:10-1:11: Expected string"},
        {"Catalog()", "1:1-1:8: Expected struct `CatalogFile` but found `Catalog`"},
        {"() x", "1:3-1:4: Non-whitespace trailing characters"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto file = read_catalog_file(c.text);
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.error(), c.error);
    }
}

// Ids match without regard to case, and the first mention fixes both the row's place and its
// spelling. kr1_1 starts with world 1 and "First", gains "Drums" from KR1_1, then world 4 from the
// second copy, and stays in front. The catalog's world 2 for b beats the mission's 7.
TEST(CatalogMerge, LaterCopiesUpdateEntriesInPlace) {
    const std::vector<CatalogFile> copies = {
        {{entry("kr1_1", 1, "First"), entry("b", 2),
          entry("KR1_1", std::nullopt, std::nullopt, "Drums")},
         {}},
        {{entry("c", 3), entry("Kr1_1", 4), entry("B")}, {}},
    };
    const std::vector<MissionListInfo> infos = {info("b", "Bee", "Lush2", 7), info("c"),
                                                info("kr1_1", "ignored")};
    const std::vector<MapListing> maps = merge_catalog(copies, infos);
    EXPECT_EQ(maps, (std::vector<MapListing>{
                        {"kr1_1", 4, "First", "Drums"},
                        // A later entry that gives nothing changes nothing.
                        {"b", 2, "Bee", "Lush2"},
                        {"c", 3, "c", "Lush"},
                    }));
}

// "gone" drops out because no mission has that id. Hiding works across copies in both directions
// and ignores case: the first copy hides greenbrain although the second lists it, and "TARGET" in
// the second hides the first one's target.
TEST(CatalogMerge, HiddenIdsAndMissingFilesDropEntries) {
    const std::vector<CatalogFile> copies = {
        {{entry("a", 1), entry("gone", 1), entry("target", 1), entry("z", 1)}, {"greenbrain"}},
        // A mod's copy hides a file of the asset root's; hidden ids only add up.
        {{entry("greenbrain", 1)}, {"TARGET"}},
    };
    const std::vector<MissionListInfo> infos = {info("z"), info("target"), info("greenbrain"),
                                                info("a"), info("loose")};
    EXPECT_EQ(ids_of(merge_catalog(copies, infos)), (std::vector<std::string>{"a", "z", "loose"}));
}

TEST(CatalogMerge, UnlistedMissionsFollowByWorldAndId) {
    const CatalogFile catalog{{entry("kr1_1", 1)}, {}};
    // World 0 (given, or from nothing) sorts last; ids compare with ASCII
    // letters folded, a prefix first.
    const std::vector<MissionListInfo> infos = {
        info("Zed"),
        info("mymap", "", "", 2),
        info("alpha"),
        info("kr1_9"),
        info("kr1_1"),
        info("kr4_2"),
        info("special", "", "", 0),
        info("alphabet"),
        info("kr2_3", "", "", 0),
    };
    // The listed kr1_1 leads. Then come kr1_9 (world 1 from its id), mymap (2) and kr4_2 (4), and
    // the world 0 group closes the list. kr2_3 belongs to that group because its given 0 beats the
    // 2 in its id.
    EXPECT_EQ(ids_of(merge_catalog(std::vector<CatalogFile>{catalog}, infos)),
              (std::vector<std::string>{"kr1_1", "kr1_9", "mymap", "kr4_2", "alpha", "alphabet",
                                        "kr2_3", "special", "Zed"}));
}

// Each field has its own chain. The world goes from catalog to mission to id to 0, the music from
// catalog to mission to "Lush". An empty catalog name skips the mission's name as well, so
// "emptyname" shows its id and not "Given".
TEST(CatalogMerge, NamesMusicAndWorldsFallBackInOrder) {
    const CatalogFile catalog{{
                                  entry("KR1_1"),
                                  entry("named", std::nullopt, "  spaced  name "),
                                  entry("emptyname", std::nullopt, ""),
                                  entry("silent", std::nullopt, std::nullopt, ""),
                                  entry("kr2_3", 0),
                              },
                              {}};
    // Mission names are trimmed and each inner run of white space, U+3000 included, becomes one
    // space. A name of nothing but white space counts as absent, so "blank" falls back to its id.
    const std::vector<MissionListInfo> infos = {
        info("kr1_1", " \t Green\u3000 Valley\n ", "Rock"),
        info("named", "Mission name"),
        info("emptyname", "Given"),
        info("silent", "", "Rock"),
        info("kr2_3", "", "", 3),
        info("blank", " \t ", ""),
        info("kr3_2", "", "", 0),
        info("kr3_3", "", "", std::nullopt),
    };
    EXPECT_EQ(merge_catalog(std::vector<CatalogFile>{catalog}, infos),
              (std::vector<MapListing>{
                  // The file's spelling of the id.
                  {"kr1_1", 1, "Green Valley", "Rock"},
                  // A catalog name is taken as written.
                  {"named", 0, "  spaced  name ", "Lush"},
                  {"emptyname", 0, "emptyname", "Lush"},
                  {"silent", 0, "silent", ""},
                  // A world of 0 counts as given.
                  {"kr2_3", 0, "kr2_3", "Lush"},
                  {"kr3_3", 3, "kr3_3", "Lush"},
                  {"blank", 0, "blank", "Lush"},
                  {"kr3_2", 0, "kr3_2", "Lush"},
              }));
}

TEST(CatalogMerge, WithoutCatalogsEveryMissionIsAMap) {
    const std::vector<MissionListInfo> infos = {info("b", "", "", 1), info("a", "", "", 1)};
    EXPECT_EQ(ids_of(merge_catalog({}, infos)), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(merge_catalog({}, {}).empty());
}

// The form is kr, a number from 1 to 4, an underscore and at least one digit with nothing after
// it. The first number may carry a plus sign or leading zeros, but a minus or a lone plus is
// refused.
TEST(CatalogWorld, ReadsTheWorldOfAnId) {
    struct Case {
        const char* id;
        std::optional<std::uint8_t> world;
    };
    const Case kCases[] = {
        {"kr1_1", 1},
        {"KR3_5", 3},
        {"kr+2_7", 2},
        {"kr04_1", 4},
        {"Kr4_12", 4},
        {"kr5_1", std::nullopt},
        {"kr0_1", std::nullopt},
        {"kr1_", std::nullopt},
        {"kr1_2a", std::nullopt},
        {"kr_1", std::nullopt},
        {"kr1_2_3", std::nullopt},
        {"poweruptest", std::nullopt},
        {"kr-1_1", std::nullopt},
        {"kr+_1", std::nullopt},
        {"kr256_1", std::nullopt},
        {"xkr1_1", std::nullopt},
        {"kr1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(world_from_mission_id(c.id), c.world);
    }
}

TEST(QuickPlay, DrawsFromWorldsOneToThree) {
    // The draw indexes the candidates, not the full list: index 2 of a, b, c is "c", which sits at
    // index 4 here. Worlds 0, 4 and 9 are there to be skipped.
    const std::vector<MapListing> maps = {
        {"special", 0, "s", "Lush"}, {"a", 1, "a", "Lush"}, {"moon", 4, "m", "Lush"},
        {"b", 2, "b", "Lush"},       {"c", 3, "c", "Lush"}, {"odd", 9, "o", "Lush"},
    };
    std::int32_t state = 1;
    // 16807 ^ 0x75bd924 = 0x75b9883; its upper 16 bits are 1883, and
    // 1883 mod 3 = 2.
    const std::optional<MapListing> pick = pick_quick_play_map(maps, state);
    EXPECT_EQ(state, 16807);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->id, "c");

    // The state carries over from call to call, so these are 200 successive draws and not one draw
    // repeated.
    for (int i = 0; i < 200; ++i) {
        const std::optional<MapListing> next = pick_quick_play_map(maps, state);
        ASSERT_TRUE(next);
        EXPECT_GE(next->world, 1);
        EXPECT_LE(next->world, 3);
    }
}

// The state must move only when a map is drawn; otherwise a failed draw would change every later
// one.
TEST(QuickPlay, LeavesTheStateWithoutACandidate) {
    const std::vector<MapListing> maps = {{"special", 0, "s", "Lush"}, {"moon", 4, "m", "Lush"}};
    std::int32_t state = 12345;
    EXPECT_EQ(pick_quick_play_map(maps, state), std::nullopt);
    EXPECT_EQ(state, 12345);
    EXPECT_EQ(pick_quick_play_map({}, state), std::nullopt);
    EXPECT_EQ(state, 12345);
}

// Sixteen bits reach indexes 0 to 65535, so a list of 65537 needs the whole output for its last
// entry to be reachable. Here 0x75b9883 mod 65537 is 37160.
TEST(QuickPlay, ALongListUsesTheWholeOutput) {
    std::vector<MapListing> maps(65537, MapListing{"m", 1, "m", "Lush"});
    maps[(16807u ^ 0x75bd924u) % 65537u].id = "picked";
    std::int32_t state = 1;
    EXPECT_EQ(pick_quick_play_map(maps, state)->id, "picked");

    // At exactly 65536 candidates the upper 16 bits are enough again, and they give index 1883.
    // The state goes back to 1 below so that both draws see the same output.
    maps.resize(65536);
    maps[((16807u ^ 0x75bd924u) >> 16) % 65536u].id = "short";
    state = 1;
    EXPECT_EQ(pick_quick_play_map(maps, state)->id, "short");
}

}  // namespace
}  // namespace kr::shell
