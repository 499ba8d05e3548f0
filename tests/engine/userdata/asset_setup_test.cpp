/*
 * Builds small asset, user and mod trees on disk and checks what setup_mods makes of them: the
 * index that lays enabled mods over the assets, and the lines that report on those mods. The map
 * rotation listing is tested on top of such an index, since it takes map titles from the mission
 * files. Settings are written through the real settings file, so the names of enabled mods take
 * the same way as in the program. Path resolution works on mods activated for the whole process,
 * which is why the fixture resets them after each test.
 */
#include "engine/userdata/asset_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_index.h"
#include "assets/mod_overlay.h"
#include "gameplay/server_state.h"
#include "shell/settings_file.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// An asset directory, a user data directory with its settings and a mods
// folder, all written by the test.
class AssetSetupTest : public test::TempDirTest {
protected:
    void SetUp() override {
        // The base class goes first because the three paths are built on its dir_.
        TempDirTest::SetUp();
        assets_ = dir_ / "assets";
        user_ = dir_ / "user";
        mods_ = dir_ / "mods";
        for (const fs::path& dir : {assets_ / "missions", user_, mods_}) {
            fs::create_directories(dir);
        }
    }
    void TearDown() override {
        // resolve_asset_path takes no index, so the active mods are shared state that would reach
        // into the next test. Activating an index without mods clears them, and this happens while
        // the fixture's directory is still set up.
        assets::activate_mods(assets::ModIndex{assets_, {}, {}});
        TempDirTest::TearDown();
    }

    // Saves a settings file in the user directory, so it has to run before setup_mods reads the
    // names. A failed ASSERT leaves just this helper, not the test that called it.
    void enable(std::vector<std::string> names) {
        shell::Settings settings;
        settings.mods.enabled = std::move(names);
        ASSERT_TRUE(shell::SettingsFile(user_ / shell::kSettingsFileName).save(settings).ok());
    }

    void put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        write(path, bytes);
    }

    fs::path assets_;
    fs::path user_;
    fs::path mods_;
};

TEST_F(AssetSetupTest, EnabledModsAreLaidOverTheAssetsAndNamedInTheModLines) {
    put(assets_ / "missions" / "kr1_1.ron", "(objects: [])");
    put(assets_ / "textures" / "Grass.png", "base");
    put(mods_ / "Looks" / "textures" / "grass.png", "mod");
    put(mods_ / "Rules" / "mod.ron", R"((name: "Heavy Rules", version: "1.2"))");
    // The manifest is no content file.
    put(mods_ / "Rules" / "data" / "tanks.ron", "()");
    put(mods_ / "Unused" / "textures" / "sky.png", "unused");
    put(user_ / "hiscores.ron", "()");
    put(user_ / "mods" / "x.txt", "skipped");
    put(user_ / "gamedata" / "y.txt", "skipped");
    // The names differ from the folders on purpose: "rules" must find the folder Rules, and "Gone"
    // has no folder. Unused is installed but not listed here, so its sky.png must stay out of the
    // index.
    enable({"rules", "Gone", "Looks"});

    const std::vector<fs::path> folders{mods_};
    const AssetSetup setup = setup_mods(assets_, user_, folders);
    // Installed mods come first in the order of the settings, and the missing name follows
    // although it stood between them. Rules holds two files but counts 1, as its mod.ron is left
    // out. Looks has no manifest, so its folder name serves as its title and no version is shown.
    EXPECT_EQ(setup.mod_lines, (std::vector<std::string>{
                                   "mod: Heavy Rules 1.2 (Rules, changes the game, 1 files)",
                                   "mod: Looks (Looks, cosmetic, 1 files)",
                                   "mod: Gone is enabled but not installed",
                               }));
    ASSERT_EQ(setup.index.mods.size(), 2u);
    EXPECT_EQ(setup.index.mods[0].id, "Rules");
    EXPECT_EQ(setup.index.mods[1].id, "Looks");

    // The mod's copy stands for the asset's file, also for path resolution.
    EXPECT_EQ(assets::read_asset_file(setup.index, "Textures/GRASS.png"), "mod");
    EXPECT_TRUE(assets::asset_exists(setup.index, "data/tanks.ron"));
    EXPECT_FALSE(assets::asset_exists(setup.index, "textures/sky.png"));
    // The asset is stored as Grass.png and asked for as grass.png. The answer is the path of the
    // mod's file, so the match ignores case across both trees.
    EXPECT_EQ(assets::resolve_asset_path(assets_ / "textures" / "grass.png"),
              mods_ / "Looks" / "textures" / "grass.png");

    // The user's files, outside their mods and gamedata folders.
    EXPECT_TRUE(setup.index.user_files.contains("hiscores.ron"));
    EXPECT_TRUE(setup.index.user_files.contains("settings.ron"));
    // The second file is the settings.ron that enable() wrote. The exact count shows that x.txt
    // and y.txt were skipped.
    EXPECT_EQ(setup.index.user_files.size(), 2u);
}

TEST_F(AssetSetupTest, WithoutSettingsNoModIsEnabledAndNothingIsSaid) {
    put(mods_ / "Looks" / "textures" / "grass.png", "mod");
    const std::vector<fs::path> folders{mods_};
    // enable() was not called, so the user directory is still empty here. The mod is installed all
    // the same, which shows that presence in the folder does not enable it.
    const AssetSetup setup = setup_mods(assets_, user_, folders);
    EXPECT_TRUE(setup.mod_lines.empty());
    EXPECT_TRUE(setup.index.mods.empty());
    EXPECT_FALSE(assets::asset_exists(setup.index, "textures/grass.png"));

    // A settings file that does not read enables nothing either; its loader
    // reports it at boot.
    write(user_ / shell::kSettingsFileName, "(mods: 7");
    EXPECT_TRUE(read_enabled_mod_names(user_).empty());
}

TEST_F(AssetSetupTest, TheRotationListingNamesEachMapAndTheCurrentOne) {
    // Here the MissionInfo sits inside a group, in the other mission at the top level, and the
    // title must be found in both.
    put(assets_ / "missions" / "kr1_1.ron",
        R"((objects: [Group(name: "MissionGroup", children: [
            Info(name: "MissionInfo", display_name: "Twin Rivers")])]))");
    put(assets_ / "missions" / "longername_ab.ron",
        R"((objects: [Info(name: "MissionInfo", display_name: "Far Away")]))");
    const AssetSetup setup = setup_mods(assets_, user_, {});

    struct Case {
        const char* what;
        std::vector<std::string> rotation;
        const char* current;
        bool random;
        std::vector<std::string> lines;
    };
    // The stem is padded to 10 characters and a space follows: "kr1_1" gets 6 spaces, "gone" gets
    // 7, and the 13 characters of "longername_ab" are kept whole with one space. A map without a
    // file keeps its number and padding but has no title, hence the trailing spaces in its line.
    const Case kCases[] = {
        {"empty", {}, "", false, {"rotation (0 maps, in turn):"}},
        {"one, current in another case",
         {"missions/kr1_1.ron"},
         "Missions/KR1_1.ron",
         true,
         {"rotation (1 map, random order):", "  1. kr1_1      Twin Rivers  <- now"}},
        {"missing file and a long stem",
         {"missions/kr1_1.ron", "missions/gone.ron", "missions/longername_ab.ron"},
         "missions/longername_ab.ron",
         false,
         {"rotation (3 maps, in turn):", "  1. kr1_1      Twin Rivers", "  2. gone       ",
          "  3. longername_ab Far Away  <- now"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new state for each row keeps the rotation and current map of one case out of the next.
        gameplay::ServerState state = gameplay::new_server_state();
        state.rotation = c.rotation;
        state.mission_name = c.current;
        state.random_rotation = c.random;
        EXPECT_EQ(list_map_rotation(state, setup.index), c.lines);
    }
}

}  // namespace
}  // namespace kr::engine
