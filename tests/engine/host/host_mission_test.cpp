/*
 * Writes small mission files into a temporary asset directory, or takes the built-in ones, loads
 * them through the host's mission functions and checks the state left behind. In the first fixture
 * the files under the asset root come first, then host() indexes them, and a load through the
 * reference it returns shows in mission_, registry_ and console_. Those members last for the whole
 * test, so a second load is judged against what the first one left. Two tests need no files and
 * search hand-built record trees. The built-in suite goes further: it turns loaded missions into
 * game worlds and, in one test, adds tanks to such a world.
 */
#include "engine/host/host_mission.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/asset_index.h"
#include "assets/data/registry.h"
#include "assets/layout.h"
#include "assets/mod_overlay.h"
#include "assets/mods.h"
#include "engine/console/console_log.h"
#include "engine/world/game.h"
#include "engine/world/gamedata.h"
#include "game/bot.h"
#include "game/fields.h"
#include "game/world.h"
#include "game/world_step.h"
#include "gameplay/server_state.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/panic.h"
#include "support/dev_asset_dir.h"
#include "support/loaded_mission.h"
#include "support/recording_audio.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// The numbers and names of a loaded mission's objects, in its order.
std::vector<std::pair<std::uint32_t, std::string>> numbered_names(const LoadedMission& mission) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    // Keeps the order of the mission's list instead of sorting by number, since conditional
    // objects can have a high number and an early place.
    for (const auto& [number, record] : mission.objects) {
        out.emplace_back(number, record.name);
    }
    return out;
}

// A host's mission members and game data over an asset directory the test
// writes, with a console that keeps its lines in memory only.
class HostMissionTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        console_.echo = false;
        // The asset root is one level below dir_, which leaves dir_ itself as a place for files
        // that exist but are outside the asset store.
        root_ = dir_ / "assets";
        fs::create_directories(root_ / "missions");
        fs::create_directories(root_ / "data");
        fs::create_directories(dir_ / "user");
    }
    void TearDown() override {
        // Activates an index without mods while the base fixture is still set up, so the steps
        // undo SetUp in reverse order.
        assets::activate_mods(assets::ModIndex{root_, {}, {}});
        TempDirTest::TearDown();
    }

    // The file lands in the missions folder, so "t.ron" here is loaded as "missions/t.ron". Call
    // it before host(), which takes the index of what is on disk at that moment.
    void write_mission(std::string_view file, const std::string& text) {
        write(root_ / "missions" / std::string(file), text);
    }

    // The index is built once the files are written, as the host builds it.
    MissionLoadHost& host() {
        // The three steps build on each other: the load host needs the index and the data host, so
        // both must be ready first. A further call makes these three anew but leaves registry_,
        // mission_ and the console lines as they were. Tests that load several times therefore
        // call it once and keep the reference.
        index_ = assets::build_asset_index(root_, dir_ / "user", {});
        data_.emplace(GameDataHost{root_, registry_, power_up_weapons_, gameplay_data_,
                                   used_data_names_, console_, audio_});
        host_.emplace(MissionLoadHost{index_, *data_, mission_});
        return *host_;
    }

    // Gives the error texts in the order they were logged, over the whole test so far, so a test
    // can match them by position to the loads that failed.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const ConsoleLine& line : console_.lines) {
            if (line.level == LogLevel::error) {
                out.push_back(line.text);
            }
        }
        return out;
    }

    fs::path root_;
    assets::AssetIndex index_;
    assets::DefRegistry registry_;
    std::vector<gameplay::PowerUpWeaponEntry> power_up_weapons_;
    std::shared_ptr<const gameplay::GameplayData> gameplay_data_;
    std::vector<std::string> used_data_names_;
    ConsoleLog console_;
    test::RecordingAudio audio_;
    HostMission mission_;
    // Declared after the members they work on, so they are destroyed before them. They are
    // optional because they can only be built once the test has written its files.
    std::optional<GameDataHost> data_;
    std::optional<MissionLoadHost> host_;
};

TEST_F(HostMissionTest, NumbersTheTreeInPreOrderAndKeepsOnlyTheMissionGroup) {
    // Numbers follow a walk that finishes a child's own children before its next sibling: C inside
    // A takes 4, and B, which follows A, takes 5.
    write_mission("t.ron", R"((objects: [
        Info(name: "Outside"),
        Group(name: "MissionGroup", children: [
            Group(name: "A", children: [SpawnPoint(name: "C", position: (1, 2, 3))]),
            Prop(name: "B", shape: "b.dts", parent: "Rocks"),
            Other(class: "Wisp", name: "W", parent: "Wisps", def: true),
        ]),
    ]))");
    ASSERT_TRUE(load_host_mission(host(), "missions/t.ron"));
    ASSERT_TRUE(mission_.loaded.has_value());
    const LoadedMission& loaded = *mission_.loaded;
    using Numbered = std::vector<std::pair<std::uint32_t, std::string>>;
    // The Info outside the group takes number 1 but is not listed.
    EXPECT_EQ(numbered_names(loaded),
              (Numbered{{2, "MissionGroup"}, {3, "A"}, {4, "C"}, {5, "B"}, {6, "W"}}));
    EXPECT_EQ(loaded.group_number, 2u);
    // The first load raises the counter from 0 to 1 and stamps the mission with that value. The
    // changed flag stays set until somebody clears it, so tests that watch for a second change
    // reset it by hand.
    EXPECT_EQ(loaded.generation, 1u);
    EXPECT_EQ(mission_.generation_counter, 1u);
    EXPECT_TRUE(mission_.changed);

    // The listed records are the objects alone; the group keeps its tree.
    EXPECT_EQ(loaded.objects[1].second.class_name, "Group");
    EXPECT_TRUE(loaded.objects[1].second.children.empty());
    ASSERT_EQ(loaded.group.children.size(), 3u);
    ASSERT_EQ(loaded.group.children[0].children.size(), 1u);
    EXPECT_EQ(loaded.group.children[0].children[0].class_name, "SpawnPoint");
    // The tuple (1, 2, 3) in the file is held as text with spaces between the numbers, the same
    // form the placement functions join into transforms.
    EXPECT_EQ(assets::find_field_value(loaded.group.children[0].children[0], "position"), "1 2 3");
    EXPECT_EQ(assets::find_field_value(loaded.group.children[1], "shape"), "b.dts");
    // The class is the variant's name, or an Other's own with its flag.
    const assets::FieldRecord& prop = loaded.objects[3].second;
    EXPECT_EQ(prop.class_name, "Prop");
    EXPECT_EQ(prop.parent, std::optional<std::string>("Rocks"));
    EXPECT_FALSE(prop.def);
    const assets::FieldRecord& wisp = loaded.objects[4].second;
    EXPECT_EQ(wisp.class_name, "Wisp");
    EXPECT_EQ(wisp.parent, std::optional<std::string>("Wisps"));
    EXPECT_TRUE(wisp.def);
    // An object that names no parent holds nullopt. Its place in the tree is a separate matter:
    // the group's own members have it as their container without a parent name.
    EXPECT_EQ(loaded.objects[0].second.parent, std::nullopt);
    // Neither "Rocks" nor "Wisps" is an object of this mission, and the load still reports no
    // error about them.
    EXPECT_TRUE(errors().empty());
}

TEST_F(HostMissionTest, ConditionalBlocksJoinTheNamedObjectOfTheLaterTopLevelTree) {
    write_mission("t.ron", R"((
    objects: [
        Group(name: "Earlier", children: [Group(name: "Drop", children: [])]),
        Group(name: "MissionGroup", children: [
            Group(name: "Drop", children: [SpawnPoint(name: "P0")]),
            Prop(name: "Rock"),
        ]),
    ],
    conditional: [
        Conditional(unless: ("$pref::x", "1"), add_to: "drop", objects: [SpawnPoint(name: "P1")]),
        Conditional(unless: ("$pref::x", ""), add_to: "Drop", objects: [SpawnPoint(name: "Skip")]),
        Conditional(unless: ("$pref::y", "0"), add_to: "Nowhere", objects: [Prop(name: "Lost")]),
        Conditional(unless: ("$pref::y", "0"), add_to: "MissionGroup", objects: [Prop(name: "Late")]),
    ],
))");
    ASSERT_TRUE(load_host_mission(host(), "missions/t.ron"));
    ASSERT_TRUE(mission_.loaded.has_value());
    // Top level: Earlier 1, its Drop 2, MissionGroup 3, Drop 4, P0 5, Rock 6;
    // then P1 7, the skipped block nothing, Lost 8 (dropped), Late 9.
    using Numbered = std::vector<std::pair<std::uint32_t, std::string>>;
    // The block for "drop" finds "Drop" whatever the letter case, and finds number 4 in the later
    // tree, not number 2 under Earlier. P1 is therefore listed right after P0 and before Rock,
    // although its number 7 is higher than Rock's 6.
    EXPECT_EQ(
        numbered_names(*mission_.loaded),
        (Numbered{
            {3, "MissionGroup"}, {4, "Drop"}, {5, "P0"}, {7, "P1"}, {6, "Rock"}, {9, "Late"}}));
    // Drop, Rock and the added Late: a conditional block changes the kept tree as well as the flat
    // list.
    ASSERT_EQ(mission_.loaded->group.children.size(), 3u);
    EXPECT_EQ(mission_.loaded->group.children[0].children.size(), 2u);
}

TEST_F(HostMissionTest, TheLastTopLevelMissionGroupWins) {
    write_mission("t.ron", R"((objects: [
        Group(name: "MissionGroup", children: [Prop(name: "First")]),
        Group(name: "missiongroup", children: [Prop(name: "Second")]),
    ]))");
    ASSERT_TRUE(load_host_mission(host(), "missions/t.ron"));
    ASSERT_TRUE(mission_.loaded.has_value());
    // The first group takes 1, its member First takes 2, and so the second group is 3. Its name is
    // in lower case and still counts as the mission group.
    EXPECT_EQ(mission_.loaded->group_number, 3u);
    EXPECT_EQ(mission_.loaded->group.children.at(0).name, "Second");
}

TEST_F(HostMissionTest, AMissionWithoutGroupReplacesTheLoadedOneByNothing) {
    write_mission("good.ron", R"((objects: [Group(name: "MissionGroup", children: [])]))");
    write_mission("bare.ron", R"((objects: [Info(name: "MissionInfo")]))");
    MissionLoadHost& h = host();
    ASSERT_TRUE(load_host_mission(h, "missions/good.ron"));
    // Cleared by hand so that a later true can only come from the next load.
    mission_.changed = false;

    // Dropping nothing is no change.
    HostMission empty;
    unload_host_mission(empty);
    EXPECT_FALSE(empty.changed);

    // True here means that the file was read, not that a mission is now loaded. Callers that need
    // a mission must look at loaded as well.
    EXPECT_TRUE(load_host_mission(h, "missions/bare.ron"));
    EXPECT_FALSE(mission_.loaded.has_value());
    EXPECT_TRUE(mission_.changed);
    // The counter also moves on when the result is no mission, from 1 to 2, so it counts the files
    // read and not the missions kept.
    EXPECT_EQ(mission_.generation_counter, 2u);

    gameplay::ServerState state = gameplay::new_server_state();
    // Starting is stricter than loading: the same file that loaded with true just above is an
    // error here, because a server cannot start without the group.
    const Status started = start_mission_on_server(h, &state, "missions/bare.ron");
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "missions/bare.ron has no MissionGroup");
    // The name is stored even though the start failed, so a mission name in the state does not
    // prove that the mission is running.
    EXPECT_EQ(state.mission_name, "missions/bare.ron");
}

TEST_F(HostMissionTest, AFileThatDoesNotReadLeavesThePreviousMissionAndSaysWhy) {
    write_mission("good.ron", R"((objects: [Group(name: "MissionGroup", children: [])]))");
    // The byte E9 opens a three-byte sequence in UTF-8, and the letter after it cannot continue
    // one, so the text is invalid before any parsing. That letter is also no hex digit, which is
    // what ends the escape in the C++ string.
    write_mission("latin.ron", "(objects: [Info(name: \"\xe9t\xe9\")])");
    // Valid text, but the name is a number where a string is wanted, so this one fails in the
    // reader and not in the encoding check.
    write_mission("broken.ron", "(objects: [Info(name: 7)])");
    MissionLoadHost& h = host();
    ASSERT_TRUE(load_host_mission(h, "missions/good.ron"));
    mission_.changed = false;

    // A name from a client's vote never reaches outside the asset store.
    write(dir_ / "outside.ron", R"((objects: [Group(name: "MissionGroup", children: [])]))");
    // The last name does lead to a real file: from the asset root, missions/../../ ends in dir_,
    // where outside.ron was just written. It is refused for where it lies and reported like a file
    // that does not exist.
    for (const char* name : {"missions/gone.ron", "missions/latin.ron", "missions/broken.ron",
                             "missions/../../outside.ron"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(load_host_mission(h, name));
    }
    // A failed read touches none of the mission state: the good mission, the cleared flag and the
    // counter at 1 all survive four failures.
    ASSERT_TRUE(mission_.loaded.has_value());
    EXPECT_FALSE(mission_.changed);
    EXPECT_EQ(mission_.generation_counter, 1u);
    const std::vector<std::string> lines = errors();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Missing file: missions/gone.ron!");
    EXPECT_EQ(lines[1], "missions/latin.ron: stream did not contain valid UTF-8");
    // Only the file name at the front is fixed here; the rest of the line depends on the reader's
    // own message.
    EXPECT_TRUE(lines[2].starts_with("missions/broken.ron: ")) << lines[2];
    EXPECT_EQ(lines[3], "Missing file: missions/../../outside.ron!");

    gameplay::ServerState state = gameplay::new_server_state();
    const Status started = start_mission_on_server(h, &state, "missions/gone.ron");
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "could not load missions/gone.ron");
    // The start drops the mission it had before it tries the new one.
    EXPECT_FALSE(mission_.loaded.has_value());
    EXPECT_TRUE(mission_.changed);
}

TEST_F(HostMissionTest, TheMissionsOwnDefinitionsJoinTheGameData) {
    write_mission("defs.ron", R"((
    defs: [
        BoostDef(name: "PadA", velocity1: 40),
        BoostDef(name: "PadB", velocity1: 10),
    ],
    objects: [Group(name: "MissionGroup", children: [])],
))");
    write_mission("plain.ron", R"((objects: [Group(name: "MissionGroup", children: [])]))");
    MissionLoadHost& h = host();

    ASSERT_TRUE(load_host_mission(h, "missions/plain.ron"));
    // A mission that brings no definitions does not cause the game data to be built, and its file
    // name is not recorded as a data source.
    EXPECT_EQ(gameplay_data_, nullptr);
    EXPECT_TRUE(used_data_names_.empty());

    ASSERT_TRUE(load_host_mission(h, "missions/defs.ron"));
    EXPECT_NE(assets::find_def_record(registry_, "PadA"), nullptr);
    EXPECT_NE(assets::find_def_record(registry_, "PadB"), nullptr);
    EXPECT_NE(gameplay_data_, nullptr);
    // Two loads, one name: only the file that added definitions is listed.
    EXPECT_EQ(used_data_names_, std::vector<std::string>{"missions/defs.ron"});
}

TEST_F(HostMissionTest, AJoinedMissionOnlyRegistersItsDefinitions) {
    write_mission("defs.ron", R"((
    defs: [BoostDef(name: "PadA", velocity1: 40)],
    objects: [Group(name: "MissionGroup", children: [])],
))");
    // This file exists, so its refusal below comes from the suffix. For "missions/other.ron" it is
    // the other way round: the suffix fits and the file is absent.
    write(root_ / "missions" / "defs.txt", "(objects: [])");
    MissionLoadHost& h = host();

    EXPECT_FALSE(load_joined_mission(index_, *data_, ""));
    EXPECT_FALSE(load_joined_mission(index_, *data_, "missions/defs.txt"));
    EXPECT_FALSE(load_joined_mission(index_, *data_, "missions/other.ron"));
    // Refusals are silent here, unlike load_host_mission, which logs an error for a missing file.
    EXPECT_TRUE(console_.lines.empty());
    EXPECT_EQ(assets::find_def_record(registry_, "PadA"), nullptr);

    // The suffix test ignores letter case, as the index does.
    EXPECT_TRUE(load_joined_mission(index_, *data_, "MISSIONS/DEFS.RON"));
    EXPECT_NE(assets::find_def_record(registry_, "PadA"), nullptr);
    // The definitions are registered without a mission being loaded or the counter moving, so
    // joining leaves the host's own mission state alone.
    EXPECT_FALSE(h.mission.loaded.has_value());
    EXPECT_EQ(h.mission.generation_counter, 0u);
}

TEST_F(HostMissionTest, StartingWithoutTheServerStateIsABrokenInvariant) {
    write_mission("t.ron", R"((objects: [Group(name: "MissionGroup", children: [])]))");
    // A null state raises a panic instead of coming back as a failed Status, so callers cannot
    // handle it as an ordinary load error.
    EXPECT_THROW((void)start_mission_on_server(host(), nullptr, "missions/t.ron"), platform::Panic);
}

TEST_F(HostMissionTest, MissionNamesResolveToTheFileAsStored) {
    write_mission("kr1_1.ron", "(objects: [])");
    fs::create_directories(root_ / "missions" / "Extra");
    write(root_ / "missions" / "Extra" / "Hills.ron", "(objects: [])");
    write(dir_ / "outside.ron", "(objects: [])");
    const std::string root = assets::path_to_text(root_);

    struct Case {
        std::string name;
        std::string path;
    };
    // A bare id gains the folder and the suffix, backslashes count as separators, the "~/data/"
    // front is dropped, ".mis" becomes ".ron", and a full path inside the root is cut down to its
    // asset path. The result is spelled as on disk: "missions/extra/hills.ron" gives
    // "missions/Extra/Hills.ron".
    const Case kCases[] = {
        {"kr1_1", "missions/kr1_1.ron"},
        {"KR1_1", "missions/kr1_1.ron"},
        {"MISSIONS\\KR1_1.RON", "missions/kr1_1.ron"},
        {"~/data/missions/KR1_1.mis", "missions/kr1_1.ron"},
        {"missions/extra/hills.ron", "missions/Extra/Hills.ron"},
        {assets::path_to_text(root_ / "missions" / "kr1_1.ron"), "missions/kr1_1.ron"},
    };
    // Where the file system folds letter case (Windows), a name spelled in
    // other letters already names the stored file and is kept as typed.
    const bool folds = fs::exists(root_ / "MISSIONS" / "KR1_1.RON");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Result<std::string> resolved = resolve_mission_name(root, c.name);
        ASSERT_TRUE(resolved.ok()) << resolved.error();
        if (folds) {
            EXPECT_EQ(to_ascii_lower(*resolved), to_ascii_lower(c.path));
        } else {
            EXPECT_EQ(*resolved, c.path);
        }
    }

    // The first two names match no file. The last two, one relative and one absolute, reach an
    // existing file outside the root and must get the same error.
    for (const std::string& name :
         {std::string("kr9_9"), std::string("Missions\\Nope.ron"),
          std::string("missions/../../outside.ron"), assets::path_to_text(dir_ / "outside.ron")}) {
        SCOPED_TRACE(name);
        const Result<std::string> resolved = resolve_mission_name(root, name);
        ASSERT_FALSE(resolved.ok());
        // The message quotes the name as it was typed, with its backslashes and letter case, and
        // not a form changed during the search.
        EXPECT_EQ(resolved.error(), name + ": not a mission of the asset directory " + root);
    }
}

TEST_F(HostMissionTest, AMissionOfAnEnabledModResolvesToTheAssetPathItProvides) {
    write_mission("kr1_1.ron", "(objects: [])");
    const fs::path folder = dir_ / "mods" / "Extra";
    fs::create_directories(folder / "missions");
    // "moon" exists only in the mod, while "kr1_1" exists in both places. The two resolve to the
    // same kind of asset path, so the result does not tell which directory provides the file.
    write(folder / "missions" / "moon.ron", "(objects: [])");
    write(folder / "missions" / "kr1_1.ron", "(objects: [])");
    std::optional<assets::ModRecord> mod = assets::read_mod(folder);
    ASSERT_TRUE(mod.has_value());
    const std::vector<fs::path> dirs{mod->dir};
    (void)assets::build_asset_index(root_, dir_ / "user", {*mod});

    const std::string root = assets::path_to_text(root_);
    for (const char* id : {"moon", "kr1_1"}) {
        SCOPED_TRACE(id);
        // The mod directories are an extra argument; calls that leave it out resolve names against
        // the asset root alone.
        const Result<std::string> resolved = resolve_mission_name(root, id, dirs);
        ASSERT_TRUE(resolved.ok()) << resolved.error();
        EXPECT_EQ(*resolved, "missions/" + std::string(id) + ".ron");
    }
}

TEST(HostMissionLookups, FindMissionObjectIgnoresCaseAndNeverFindsAnEmptyName) {
    assets::FieldRecord root;
    root.class_name = "Group";
    root.name = "MissionGroup";
    root.children.resize(2);
    root.children[0].class_name = "Group";  // unnamed
    root.children[0].children.resize(1);
    root.children[0].children[0].name = "Deep";
    root.children[1].name = "deep";

    // The search includes the root itself and returns a pointer into the tree it was given, so the
    // result is valid only while that tree lives and its child lists are not resized.
    EXPECT_EQ(find_mission_object(root, "missiongroup"), &root);
    // Depth first: the member of the first child comes before the second.
    EXPECT_EQ(find_mission_object(root, "DEEP"), &root.children[0].children[0]);
    // The first child has no name, and a plain comparison would return it here.
    EXPECT_EQ(find_mission_object(root, ""), nullptr);
    // Names are compared whole: a trailing space is not trimmed, so this matches neither "Deep"
    // nor "deep".
    EXPECT_EQ(find_mission_object(root, "Deep "), nullptr);
}

assets::FieldRecord placed(std::string name, std::string position, std::string rotation) {
    assets::FieldRecord record;
    record.class_name = "SpawnPoint";
    record.name = std::move(name);
    record.fields = {{"position", std::move(position)}, {"rotation", std::move(rotation)}};
    return record;
}

TEST(HostMissionLookups, GroupPlacementsListPointsAndSubgroupsInMemberOrder) {
    assets::FieldRecord team;
    // Written in lower case on purpose for the check: the class still counts as a group, so its
    // members become a nested entry and not a single placement.
    team.class_name = "group";
    team.name = "GreenPlayerDropPoints";
    team.children = {placed("g1", "1 1 1", "0 0 1 0"), placed("g2", "2 2 2", "0 0 1 0"),
                     placed("g3", "3 3 3", "")};
    assets::FieldRecord bare;
    bare.class_name = "Marker";
    const std::vector<assets::FieldRecord> members = {placed("a", "1 2 3", "0 0 1 0"), team,
                                                      placed("b", "4 5 6", "1 0 0 0"), bare};

    const std::vector<gameplay::GroupMember> got = collect_group_placements(members);
    // Four members give four entries in the same order. The marker without any fields keeps its
    // place and is not left out.
    ASSERT_EQ(got.size(), 4u);
    // A placement is the position text, a space and the rotation text: "1 2 3" and "0 0 1 0" give
    // seven numbers in one string.
    EXPECT_EQ(std::get<std::string>(got[0]), "1 2 3 0 0 1 0");
    const auto& nested = std::get<gameplay::NestedGroup>(got[1]);
    EXPECT_EQ(nested.name, "GreenPlayerDropPoints");
    ASSERT_EQ(nested.transforms.size(), 3u);
    EXPECT_EQ(nested.transforms[1], "2 2 2 0 0 1 0");
    EXPECT_EQ(std::get<std::string>(got[2]), "4 5 6 1 0 0 0");
    // Missing fields read as empty texts.
    EXPECT_TRUE(std::holds_alternative<std::string>(got[3]));

    EXPECT_FALSE(loaded_group_members(std::nullopt, "MissionGroup").has_value());
    LoadedMission mission;
    mission.group.class_name = "Group";
    mission.group.name = "MissionGroup";
    mission.group.children = members;
    // "a" is found in the tree but is a spawn point, so the answer is nullopt, the same as for an
    // unknown name or no mission at all.
    EXPECT_FALSE(loaded_group_members(mission, "a").has_value());  // no group
    EXPECT_FALSE(loaded_group_members(mission, "Nothing").has_value());
    const auto team_members = loaded_group_members(mission, "greenplayerdroppoints");
    ASSERT_TRUE(team_members.has_value());
    EXPECT_EQ(team_members->size(), 3u);
}

// The development asset set as tools/content/dev_asset_dir.sh lays it out,
// made once for the suite: the built-in files with the stand-ins over them.
class HostMissionBuiltin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new fs::path(test::make_dev_asset_dir("host_mission", "assets"));
        fs::create_directories(*root_ / "user");
    }
    static void TearDownTestSuite() {
        // The path is still needed to remove the directory, so the pointer is freed only
        // afterwards.
        test::remove_dev_asset_dir(*root_);
        delete root_;
        root_ = nullptr;
    }
    // Shared by the suite's tests and set before the first fixture object is made. The member
    // initializers below dereference it, so they rely on SetUpTestSuite having run.
    static fs::path* root_;

    // What a mission load borrows of the host, over the development assets.
    HostMissionBuiltin() { console.echo = false; }
    const fs::path assets_dir = *root_ / "assets";
    const assets::AssetIndex index = assets::build_asset_index(assets_dir, *root_ / "user", {});
    assets::DefRegistry registry;
    std::vector<gameplay::PowerUpWeaponEntry> weapons;
    std::shared_ptr<const gameplay::GameplayData> data;
    std::vector<std::string> used;
    ConsoleLog console;
    test::RecordingAudio audio;
    // Members are initialized in the order they are declared, so this must stay below the
    // registry, console and other members it takes, and host must stay below this.
    GameDataHost data_host{assets_dir, registry, weapons, data, used, console, audio};
    HostMission mission;
    MissionLoadHost host{index, data_host, mission};
};

fs::path* HostMissionBuiltin::root_ = nullptr;

TEST_F(HostMissionBuiltin, AServerStartsOnABuiltInMissionAndItsTanksTakeTheirBrains) {
    gameplay::ServerState state = gameplay::new_server_state();

    const Result<std::string> name =
        resolve_mission_name(assets::path_to_text(assets_dir), "KR1_5");
    ASSERT_TRUE(name.ok()) << name.error();
    EXPECT_EQ(*name, "missions/kr1_5.ron");
    const Status started = start_mission_on_server(host, &state, *name);
    ASSERT_TRUE(started.ok()) << started.error();
    for (const ConsoleLine& line : console.lines) {
        EXPECT_NE(line.level, LogLevel::error) << line.text;
    }
    EXPECT_EQ(state.mission_name, "missions/kr1_5.ron");
    ASSERT_TRUE(mission.loaded.has_value());
    EXPECT_TRUE(mission.changed);
    // The game data files, then the mission with its own definition.
    EXPECT_EQ(used.back(), "missions/kr1_5.ron");
    EXPECT_NE(assets::find_def_record(registry, "LeapBoost"), nullptr);

    // The spawn groups the rules draw from: two team groups.
    const auto drops = loaded_group_members(mission.loaded, "PlayerDropPoints");
    ASSERT_TRUE(drops.has_value());
    ASSERT_EQ(drops->size(), 2u);
    // std::get throws if the first entry is a plain placement, so this line also checks that it is
    // a group.
    EXPECT_FALSE(std::get<gameplay::NestedGroup>((*drops)[0]).transforms.empty());

    // The world the game step builds from it.
    game::FieldsStore fields = game::new_fields_store();
    // The store is filled from the registry after the mission has loaded, so it includes the
    // mission's own definitions. It is then moved into the world and cannot be used again here.
    game::rebuild_fields_store(fields, registry, std::nullopt);
    Result<Game> built = load_mission_into_world(assets::path_to_text(assets_dir),
                                                 assets::path_to_text(assets_dir / "missions"),
                                                 *mission.loaded, std::move(fields), 1);
    ASSERT_TRUE(built.ok()) << built.error();
    Game game = std::move(built).value();
    EXPECT_FALSE(game.world.spawn_points.empty());

    const game::Vec3 at = game.world.spawn_points.front();
    const auto tank =
        add_tank_by_def(game, "goldheavytank", "Bot1", true, at, game::kIdentityRotation, 4000);
    ASSERT_EQ(tank, std::optional<gameplay::ObjectId>(4000));
    const gameplay::ObjectEntry* entry = gameplay::object_entry(game.registry, 4000);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->def_name, "GoldHeavyTank");  // as the definition spells it
    EXPECT_EQ(entry->name, "Bot1");
    // Id 0 asks for a new id, which must differ from the 4000 already in use.
    const auto second =
        add_tank_by_def(game, "GoldHeavyTank", "", false, at, game::kIdentityRotation, 0);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, 4000u);
    EXPECT_EQ(game.tank_params_cache.size(), 1u);  // one kind, made once
    const game::Tank* made = game::find_tank(game.world, entry->handle);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->params,
              game::find_tank(game.world, gameplay::object_entry(game.registry, *second)->handle)
                  ->params);

    // An unknown definition gives nullopt and leaves no trace: the world, the registry and the
    // parameter cache keep their sizes.
    EXPECT_FALSE(
        add_tank_by_def(game, "NoSuchTank", "", false, at, game::kIdentityRotation, 0).has_value());
    EXPECT_EQ(game.world.tanks.size(), 2u);
    std::size_t tank_entries = 0;
    for (const auto& [id, registered] : game.registry.entries) {
        // The comparison adds 1 for a tank and 0 for anything else, since the registry can hold
        // other kinds of object too.
        tank_entries += registered.kind == gameplay::kTankLink;
    }
    EXPECT_EQ(tank_entries, 2u);
    EXPECT_EQ(game.tank_params_cache.size(), 1u);  // an unknown kind is not kept

    // A kept id that another tank holds moves to the new tank; the old one
    // leaves the world. Id 0 is never given.
    const auto third =
        add_tank_by_def(game, "GoldHeavyTank", "", true, at, game::kIdentityRotation, *second);
    ASSERT_EQ(third, second);
    const auto fourth =
        add_tank_by_def(game, "GoldHeavyTank", "", true, at, game::kIdentityRotation, 0);
    ASSERT_TRUE(fourth.has_value());
    EXPECT_NE(*fourth, 0u);
    game::step_world(game.world);  // drops the removed tank from its list
    // Four tanks were made; the one that lost its id is gone, which leaves 4000, the third and the
    // fourth.
    EXPECT_EQ(game.world.tanks.size(), 3u);

    set_tank_ai(game, 4000, "GoldHeavyAI");
    EXPECT_TRUE(game::find_tank(game.world, entry->handle)->brain.has_value());
    set_tank_ai(game, 4000, "");
    EXPECT_FALSE(game::find_tank(game.world, entry->handle)->brain.has_value());
    // A brain is given again first, so that the check after the unknown name proves something: a
    // name that is not found removes the present brain instead of keeping it.
    set_tank_ai(game, 4000, "GoldHeavyAI");
    set_tank_ai(game, 4000, "NoSuchAI");
    EXPECT_FALSE(game::find_tank(game.world, entry->handle)->brain.has_value());
}

// Every mission the program ships loads through the host, offers the spawn
// groups the rules draw from and builds its world.
TEST_F(HostMissionBuiltin, EveryShippedMissionLoadsWithItsSpawnGroups) {
    int missions = 0;
    for (const auto& entry : fs::directory_iterator(assets_dir / "missions")) {
        const std::string file = entry.path().filename().string();
        // The catalog shares the folder and the suffix but is not loaded as a mission.
        if (entry.path().extension() != ".ron" || file == "catalog.ron") {
            continue;
        }
        SCOPED_TRACE(file);
        ++missions;
        gameplay::ServerState state = gameplay::new_server_state();
        const Status started = start_mission_on_server(host, &state, "missions/" + file);
        ASSERT_TRUE(started.ok()) << started.error();
        for (const ConsoleLine& line : console.lines) {
            EXPECT_NE(line.level, LogLevel::error) << line.text;
        }
        // The console is shared by the loop's passes, so an old line would otherwise be reported
        // again under the next mission's name.
        console.lines.clear();
        ASSERT_TRUE(mission.loaded.has_value());
        // The host is reused, so the counter grows with each mission and is compared with the
        // stamp instead of a fixed number.
        EXPECT_EQ(mission.loaded->generation, mission.generation_counter);

        // The tree the world tests build without a host is the same.
        const auto text = platform::read_whole_file(entry.path());
        ASSERT_TRUE(text.ok());
        // It gets the same generation as the host's copy and is built from the file text alone, so
        // a difference in objects or numbers below points to the loading path.
        const auto plain = test::loaded_mission_from_text(*text, mission.loaded->generation);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(plain->objects, mission.loaded->objects);
        EXPECT_EQ(plain->group_number, mission.loaded->group_number);

        const auto drops = loaded_group_members(mission.loaded, "PlayerDropPoints");
        ASSERT_TRUE(drops.has_value());
        EXPECT_FALSE(drops->empty());

        game::FieldsStore fields = game::new_fields_store();
        game::rebuild_fields_store(fields, registry, std::nullopt);
        const Result<Game> built = load_mission_into_world(
            assets::path_to_text(assets_dir), assets::path_to_text(assets_dir / "missions"),
            *mission.loaded, std::move(fields), 1);
        ASSERT_TRUE(built.ok()) << built.error();
        EXPECT_TRUE(built->world.terrain.has_value());
        EXPECT_FALSE(built->world.spawn_points.empty());
    }
    // Guards the loop itself: with an empty or wrong directory none of the checks above would run
    // and the test would pass.
    EXPECT_GE(missions, 6);
}

}  // namespace
}  // namespace kr::engine
