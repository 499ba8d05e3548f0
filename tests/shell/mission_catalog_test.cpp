/*
 * Checks how the map list is put together from mission files, catalog files and mod copies. Most
 * tests write small RON files into a temporary folder, build an asset index from it and pass that
 * index to read_mission_info, load_mission_catalog or mission_display_name; the last one indexes
 * the built-in content instead. Files have to be written before the index that should find them is
 * built. The MissionCatalog object carries the finished rows and looked-up names from one call to
 * the next, while warnings gather in a separate CatalogNotices list, so a test can compare results
 * and complaints apart.
 */
#include "shell/mission_catalog.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/mod_overlay.h"
#include "assets/mods.h"
#include "support/temp_dir.h"

namespace kr::shell {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of MapListing. The cast makes the world print as a number; a byte-sized integer
// would go out as a character.
static void PrintTo(const MapListing& map, std::ostream* os) {
    *os << "{" << map.id << ", world " << int(map.world) << ", \"" << map.name << "\", \""
        << map.music << "\"}";
}

namespace {

namespace fs = std::filesystem;

// A mission file: its information object nested in the mission group, as
// the converted missions have it, with the world among its extra fields.
std::string mission_text(const std::string& display_name, const std::string& music,
                         const std::optional<std::string>& world = std::nullopt) {
    // Values are pasted in without escaping, so a quote or backslash in an argument would change
    // the RON structure. An empty display name or music leaves its field out instead of writing an
    // empty string.
    std::string info = "Info(name: \"MissionInfo\"";
    if (!display_name.empty()) {
        info += ", display_name: \"" + display_name + "\"";
    }
    // A missing world and an empty one differ: nullopt writes no extra field, while "" writes the
    // pair ("world", ""), which the decimal test relies on.
    if (world) {
        info += ", extra: [(\"world\", \"" + *world + "\")]";
    }
    info += ")";
    std::string group = "Group(name: \"MissionGroup\"";
    if (!music.empty()) {
        group += ", music_track: \"" + music + "\"";
    }
    return "(objects: [" + group + ", children: [" + info + "])])";
}

// The exact warning text load_mission_catalog is expected to give; a change of wording there has
// to be repeated here.
std::string notice(const std::string& path) {
    return path + ": not a readable mission file; left out of the map list";
}

// Lays out a base folder and a user folder below the temporary directory, with mods expected under
// mods/<id> beside them. The index takes in the files present when build() runs, so tests call put
// or put_mission first.
class MissionCatalogTest : public kr::test::TempDirTest {
protected:
    void SetUp() override {
        // The base class goes first, because root_ and user_ are built from its dir_.
        TempDirTest::SetUp();
        root_ = dir_ / "assets";
        user_ = dir_ / "user";
        fs::create_directories(root_ / "missions");
        fs::create_directories(user_);
    }
    void TearDown() override {
        // Makes an index with the base folder and two empty lists the active one, so mods from
        // this test do not carry over into the next. This comes before the base class does its own
        // cleanup.
        assets::activate_mods(assets::ModIndex{root_, {}, {}});
        TempDirTest::TearDown();
    }

    void put(const fs::path& path, const std::string& bytes) {
        // Lets a test name a file in a folder that does not exist yet, such as
        // missions/nested/nested.ron. A folder that is already there is no error.
        fs::create_directories(path.parent_path());
        write(path, bytes);
    }
    void put_mission(const std::string& relative, const std::string& bytes) {
        put(root_ / relative, bytes);
    }

    // Reads the mods in the order given and hands them on in that order. A mod that cannot be read
    // fails the test through EXPECT but is skipped, so the index is still built from the rest.
    assets::AssetIndex build(const std::vector<std::string>& mod_ids = {}) {
        std::vector<assets::ModRecord> mods;
        for (const std::string& id : mod_ids) {
            std::optional<assets::ModRecord> mod = assets::read_mod(dir_ / "mods" / id);
            EXPECT_TRUE(mod) << id;
            if (mod) {
                mods.push_back(std::move(*mod));
            }
        }
        return assets::build_asset_index(root_, user_, std::move(mods));
    }

    fs::path root_;
    fs::path user_;
};

// Upper and lower case do not matter for the path, the object names or the "World" key, and the id
// is the lower-case file stem. Two Info objects bear the wanted name: the one inside Inner stands
// first in the text and wins over "Second", although it is nested deeper. The Prop of that name
// ahead of the group supplies nothing.
TEST_F(MissionCatalogTest, ReadsTheFactsOfAMissionFile) {
    put_mission("missions/Valley.ron",
                "#![enable(implicit_some)]\n"
                "(objects: [Prop(name: \"MissionInfo\"), Group(name: \"missiongroup\", "
                "music_track: \"Rock\", children: [Group(name: \"Inner\", children: ["
                "Info(name: \"MISSIONINFO\", display_name: \"  The  Valley \", "
                "extra: [(\"World\", \" 3 \")])]), Info(name: \"MissionInfo\", display_name: "
                "\"Second\")])])");
    const assets::AssetIndex index = build();
    const std::optional<MissionListInfo> info = read_mission_info(index, "MISSIONS/valley.RON");
    ASSERT_TRUE(info);
    // Names come as written; the merge normalises them.
    EXPECT_EQ(*info, (MissionListInfo{"valley", "  The  Valley ", "Rock", 3}));
}

// Blanks around the number, a plus sign and leading zeros are accepted within 0 to 255. 300 gives
// no world instead of wrapping round to 44. A bad world costs just that field: the file itself
// must still read, hence the ASSERT_TRUE on info.
TEST_F(MissionCatalogTest, ReadsTheWorldAsASmallDecimalOnly) {
    struct Case {
        const char* world;
        std::optional<std::uint8_t> read;
    };
    const Case kCases[] = {
        {"3", 3},
        {" 3 ", 3},
        {"+3", 3},
        {"0", 0},
        {"255", 255},
        {"007", 7},
        {"-3", std::nullopt},
        {"3.5", std::nullopt},
        {"300", std::nullopt},
        {"", std::nullopt},
        {"three", std::nullopt},
        {"3 4", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.world);
        put_mission("missions/w.ron", mission_text("W", "", c.world));
        // The same file is overwritten in each round, so a fresh index is built before it is read.
        const assets::AssetIndex index = build();
        const std::optional<MissionListInfo> info = read_mission_info(index, "missions/w.ron");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->world, c.read);
    }
}

// A file that parses but has no MissionInfo is still a mission, with its stem as id and the other
// facts empty. Broken syntax, an unknown top-level field, an absent file and a path with ".." in
// it give nullopt.
TEST_F(MissionCatalogTest, GivesNothingForFilesThatAreNoMissions) {
    put_mission("missions/empty_info.ron", "(objects: [Group(name: \"Other\")])");
    put_mission("missions/broken.ron", "(objects: [");
    // The byte \xe9 followed by the closing quote is not valid UTF-8, so the whole file is
    // refused, not just the name.
    put_mission("missions/latin.ron", mission_text("Caf\xe9", ""));
    put_mission("missions/unknown.ron", "(objects: [], extra: 1)");
    const assets::AssetIndex index = build();
    EXPECT_EQ(read_mission_info(index, "missions/empty_info.ron"),
              (MissionListInfo{"empty_info", "", "", std::nullopt}));
    for (const char* path : {"missions/broken.ron", "missions/latin.ron", "missions/unknown.ron",
                             "missions/none.ron", "missions/../assets/missions/broken.ron"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(read_mission_info(index, path), std::nullopt);
    }
}

TEST_F(MissionCatalogTest, ListsTheCatalogsMapsThenTheOtherFiles) {
    // "gone" has no file and "nested" has one only in a subfolder, so neither gets a row or a
    // notice. "target" is hidden even though the catalog lists it as well.
    put_mission("missions/catalog.ron",
                "// maps\n#![enable(implicit_some)]\n"
                "(missions: [(id: \"KR1_1\", world: 1), (id: \"gone\", world: 1), "
                "(id: \"nested\", world: 1), (id: \"target\", world: 1), "
                "(id: \"kr1_2\", name: \"Named\", music: \"Drums\")], "
                "hidden: [\"target\"])");
    put_mission("missions/kr1_1.ron", mission_text("  Green   Hills ", "Lush2"));
    put_mission("missions/kr1_2.ron", mission_text("Ignored", "Ignored"));
    // Hidden files are not read at all, so a broken one says nothing.
    put_mission("missions/target.ron", "not a mission");
    put_mission("missions/nested/nested.ron", mission_text("Nested", ""));
    put_mission("missions/kr2_4.ron", mission_text("", ""));
    put_mission("missions/loose.ron", mission_text("Loose", "", "2"));
    put_mission("missions/special.ron", mission_text("", ""));
    put_mission("missions/broken.ron", "(objects: [");
    put_mission("missions/kr1_1.ter", "terrain");
    const assets::AssetIndex index = build();

    MissionCatalog catalog;
    CatalogNotices notices;
    const std::vector<MapListing>& rows = load_mission_catalog(catalog, index, notices);
    // Catalog rows come first, then the other files by id and not by world, which leaves special
    // (world 0) at the end. Values in a row beat those in the file, so kr1_2 is "Named". A world
    // given nowhere is taken from the id, as with kr2_4 giving 2, and otherwise is 0. Without a
    // name the id serves, and without music "Lush" does.
    EXPECT_EQ(rows, (std::vector<MapListing>{
                        {"kr1_1", 1, "Green Hills", "Lush2"},
                        {"kr1_2", 1, "Named", "Drums"},
                        {"kr2_4", 2, "kr2_4", "Lush"},
                        {"loose", 2, "Loose", "Lush"},
                        {"special", 0, "special", "Lush"},
                    }));
    EXPECT_EQ(notices, (CatalogNotices{{LogLevel::warning, notice("missions/broken.ron")}}));

    // Built once: later calls give the same list and say nothing more.
    put_mission("missions/later.ron", mission_text("Later", ""));
    const assets::AssetIndex rebuilt = build();
    // Comparing addresses shows that the list held by the catalog comes back, not an equal copy,
    // although the new index also contains later.ron.
    EXPECT_EQ(&load_mission_catalog(catalog, rebuilt, notices), &rows);
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(MissionCatalogTest, ModCopiesMergeAndABrokenCopyIsLeftOut) {
    // This text lacks the implicit_some line, yet Some(1) and a bare 1 are both accepted as a
    // world.
    put_mission("missions/catalog.ron",
                "(missions: [(id: \"kr1_1\", world: Some(1)), (id: \"kr1_2\", world: 1)], "
                "hidden: [\"greenbrain\"])");
    put_mission("missions/kr1_1.ron", mission_text("One", ""));
    put_mission("missions/kr1_2.ron", mission_text("Two", ""));
    put_mission("missions/greenbrain.ron", mission_text("Brain", ""));
    put_mission("missions/target.ron", mission_text("Targets", ""));
    // Rows with the same id merge field by field: kr1_2 keeps world 1, takes "Space" from this
    // copy and "Two" from its mission file. Hidden ids add up over the copies, so greenbrain,
    // target and kr1_1 all drop out, whatever case they are written in.
    put(dir_ / "mods/extra/missions/catalog.ron",
        "(missions: [(id: \"modmap\", world: 3, name: \"Mod Map\"), (id: \"KR1_2\", "
        "music: \"Space\")], hidden: [\"TARGET\", \"kr1_1\"])");
    put(dir_ / "mods/extra/missions/modmap.ron", mission_text("", ""));
    put(dir_ / "mods/broken/missions/catalog.ron", "(missions: [(id: 1)])");
    // Its hidden ids would hide everything, but a copy that fails counts for nothing.
    put(dir_ / "mods/broken2/missions/catalog.ron", "(hidden: [\"kr1_2\", \"modmap\"], x: 1)");
    const assets::AssetIndex index = build({"extra", "broken", "broken2"});

    MissionCatalog catalog;
    CatalogNotices notices;
    EXPECT_EQ(load_mission_catalog(catalog, index, notices), (std::vector<MapListing>{
                                                                 {"kr1_2", 1, "Two", "Space"},
                                                                 {"modmap", 3, "Mod Map", "Lush"},
                                                             }));
    // One warning for each broken copy, in mod order. Both begin with the same relative path, so
    // the position and message tell them apart.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0],
              (std::pair<LogLevel, std::string>{
                  LogLevel::warning, "missions/catalog.ron: 1:17-1:18: Expected string"}));
    EXPECT_EQ(notices[1].first, LogLevel::warning);
    EXPECT_TRUE(notices[1].second.starts_with("missions/catalog.ron: 1:")) << notices[1].second;
}

TEST_F(MissionCatalogTest, WithoutACatalogEveryReadableFileIsAMap) {
    put_mission("missions/b.ron", mission_text("B", "", "1"));
    put_mission("missions/a.ron", mission_text("A", "", "1"));
    // An empty catalog fails to parse at 1:1 and is reported once, but the mission files are still
    // listed. The catalog file is not taken for a map itself, nor reported a second time as an
    // unreadable mission.
    put_mission("missions/catalog.ron", "");
    const assets::AssetIndex index = build();
    MissionCatalog catalog;
    CatalogNotices notices;
    EXPECT_EQ(load_mission_catalog(catalog, index, notices),
              (std::vector<MapListing>{{"a", 1, "A", "Lush"}, {"b", 1, "B", "Lush"}}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].second.starts_with("missions/catalog.ron: 1:1")) << notices[0].second;
}

// A name is sought in the catalog row first, then in the mission file, and last the id is given
// back as it was asked for. An id without a file is no reason for a notice.
TEST_F(MissionCatalogTest, DisplayNamesComeFromTheRowsTheFileOrTheId) {
    put_mission("missions/catalog.ron",
                "(missions: [(id: \"kr1_1\", name: \"Listed\")], hidden: [\"target\"])");
    put_mission("missions/kr1_1.ron", mission_text("Own", ""));
    put_mission("missions/target.ron", mission_text("Targets", ""));
    put_mission("missions/untitled.ron", "(objects: [])");
    const assets::AssetIndex index = build();

    MissionCatalog catalog;
    CatalogNotices notices;
    EXPECT_EQ(mission_display_name(catalog, index, "KR1_1", notices), "Listed");
    // The first lookup also fills the rows. The test stops here if it did not, since the rows are
    // dereferenced further down.
    ASSERT_TRUE(catalog.rows);
    // Hidden from the list, but its file still names it.
    EXPECT_EQ(mission_display_name(catalog, index, "Target", notices), "Targets");
    EXPECT_EQ(mission_display_name(catalog, index, "nothing", notices), "nothing");
    EXPECT_EQ(mission_display_name(catalog, index, "untitled", notices), "untitled");
    EXPECT_TRUE(notices.empty());

    // The first answer for an id stays; another spelling is looked up anew.
    (*catalog.rows)[0].name = "Renamed";
    EXPECT_EQ(mission_display_name(catalog, index, "KR1_1", notices), "Listed");
    EXPECT_EQ(mission_display_name(catalog, index, "kr1_1", notices), "Renamed");
    // The five spellings asked for: KR1_1, Target, nothing, untitled and kr1_1.
    EXPECT_EQ(catalog.display_names.size(), 5u);
}

// Pins the maps shipped in the built-in folder, so adding, renaming or moving one to another world
// means updating these rows. The user folder is empty, and no notice may appear, so the shipped
// files must all read without complaint.
TEST_F(MissionCatalogTest, TheBuiltInContentListsItsMaps) {
    const assets::AssetIndex index = assets::build_asset_index(KR_BUILTIN_DIR, user_, {});
    MissionCatalog catalog;
    CatalogNotices notices;
    EXPECT_EQ(load_mission_catalog(catalog, index, notices),
              (std::vector<MapListing>{
                  {"kr1_5", 1, "Driftwood Bend", "Lush"},
                  {"kr2_5", 2, "Eclipse Creek", "Spooky"},
                  {"kr3_5", 3, "Lantern Hollow", "Frantic"},
                  {"kr4_1", 4, "Rille Station", "Lunar"},
                  {"kr4_2", 4, "Wreck Plain", "Lunar"},
                  {"poweruptest", 0, "Power-up Test", "Lush"},
              }));
    EXPECT_TRUE(notices.empty());
    assets::activate_mods(assets::ModIndex{KR_BUILTIN_DIR, {}, {}});
}

}  // namespace
}  // namespace kr::shell
