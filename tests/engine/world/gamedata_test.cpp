/*
 * Checks the loading of data files into the definition registry and what is built from it: the
 * power-up weapon table, the checked gameplay data, and the sound records passed on to the audio
 * side. The fixture owns the state a GameDataHost works on, so a test prepares root_ and its
 * files, calls host(), runs a loading function and reads the outcome from the fixture's members. A
 * whole load goes through the categories in a fixed order with sounds first; single categories and
 * records are also tested alone. Problems appear as console lines, which the tests pick out by
 * prefix and level.
 */
#include "engine/world/gamedata.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_convert.h"
#include "assets/data/registry.h"
#include "assets/mod_overlay.h"
#include "audio/audio_backend.h"
#include "engine/console/console_log.h"
#include "gameplay/gameplay_data.h"
#include "platform/ascii.h"
#include "support/recording_audio.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// Tests either load this directory in place or copy from it; the one that removes a file works on
// the copy.
const fs::path kBuiltinRoot = KR_BUILTIN_DIR;

// Compares whole names, so MusicDefs is not a sound class while musicdef is.
bool is_sound_class(std::string_view class_name) {
    return equals_ignore_ascii_case(class_name, "SoundDef") ||
           equals_ignore_ascii_case(class_name, "SoundDescDef") ||
           equals_ignore_ascii_case(class_name, "MusicDef");
}

// The host's members the loading works on, over an asset root of the test's
// choosing, with a console that keeps its lines in memory only.
class GameDataTest : public kr::test::TempDirTest {
protected:
    // root_ is a subdirectory so that a mod directory can be set up beside it under dir_. The data
    // directory must exist before write_data or copy_builtin_data puts a file there.
    void SetUp() override {
        TempDirTest::SetUp();
        console_.echo = false;
        root_ = dir_ / "assets";
        fs::create_directories(root_ / "data");
    }
    // Mods are switched off before the base class cleans up, so the overlay no longer names mod
    // files of this test by then.
    void TearDown() override {
        activate_mods_off();
        TempDirTest::TearDown();
    }

    // The overlay is process-wide: leave no mods behind for the next test.
    void activate_mods_off() { assets::activate_mods(assets::ModIndex{root_, {}, {}}); }

    void write_data(std::string_view name, const std::string& text) {
        write(root_ / "data" / (std::string(name) + ".ron"), text);
    }

    void copy_builtin_data() {
        for (const auto& entry : fs::directory_iterator(kBuiltinRoot / "data")) {
            fs::copy_file(entry.path(), root_ / "data" / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
    }

    // The values follow the order of the host's members. Loading writes through the host into this
    // fixture, so one host can serve several loads. A test that uses another root sets root_
    // before calling this.
    GameDataHost host() {
        return {root_,    registry_, power_up_weapons_, gameplay_data_, used_data_names_,
                console_, audio_};
    }

    // level is the number behind LogLevel; the 2 passed by the tests is the one that unreadable
    // files are logged with. A line shorter than the prefix simply compares unequal, so no length
    // check is needed.
    std::vector<std::string> lines_starting(std::string_view prefix, std::uint8_t level) const {
        std::vector<std::string> out;
        for (const ConsoleLine& line : console_.lines) {
            if (static_cast<std::uint8_t>(line.level) == level &&
                line.text.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(line.text);
            }
        }
        return out;
    }

    bool registered(std::string_view name) const {
        return assets::find_def_record(registry_, name) != nullptr;
    }

    fs::path root_;
    assets::DefRegistry registry_;
    std::vector<gameplay::PowerUpWeaponEntry> power_up_weapons_;
    std::shared_ptr<const gameplay::GameplayData> gameplay_data_;
    std::vector<std::string> used_data_names_;
    ConsoleLog console_;
    kr::test::RecordingAudio audio_;
};

// This is the load order and not a mere set: used_data_names_ is compared with it element by
// element.
const std::vector<std::string> kCategoryNames = {
    "sounds", "cameras", "markers", "effects", "weapons", "pickups", "map_objects", "ai", "tanks",
};

TEST_F(GameDataTest, BuiltinDataLoadsWithoutProblemsAndHandsOverEverySound) {
    root_ = kBuiltinRoot;
    GameDataHost h = host();
    load_game_data(h);

    for (const ConsoleLine& line : console_.lines) {
        ADD_FAILURE() << "unexpected console line: " << line.text;
    }
    ASSERT_NE(gameplay_data_, nullptr);
    EXPECT_TRUE(gameplay_data_->problems.empty());
    EXPECT_EQ(used_data_names_, kCategoryNames);
    EXPECT_FALSE(power_up_weapons_.empty());

    // The sounds come first and no later category redefines one, so the
    // audio side sees them in registry order, each as finally stored.
    kr::test::RecordingAudio expected;
    for (const assets::DefRegistryEntry& entry : registry_.entries) {
        if (is_sound_class(entry.record.class_name)) {
            expected.register_definitions(entry.record.class_name, entry.record.name,
                                          entry.record.fields);
        }
    }
    // Without this check two empty lists would compare equal, and a load that handed over no sound
    // would pass.
    ASSERT_FALSE(expected.calls.empty());
    EXPECT_EQ(audio_.calls, expected.calls);

    // Every record of every file arrived.
    for (const std::string& category : kCategoryNames) {
        SCOPED_TRACE(category);
        auto defs = assets::load_defs_file(kBuiltinRoot, category);
        ASSERT_TRUE(defs.ok()) << defs.error();
        for (const assets::Def& def : *defs) {
            EXPECT_TRUE(registered(assets::def_name(def))) << assets::def_name(def);
        }
    }
}

TEST_F(GameDataTest, MissingSoundsFileIsReportedOnceAndTheRestLoads) {
    copy_builtin_data();
    fs::remove(root_ / "data" / "sounds.ron");
    GameDataHost h = host();
    load_game_data(h);

    const std::vector<std::string> file_lines = lines_starting("data file: ", 2);
    ASSERT_EQ(file_lines.size(), 1u);
    EXPECT_NE(file_lines[0].find("sounds.ron"), std::string::npos) << file_lines[0];
    EXPECT_TRUE(lines_starting("data file: ", 0).empty());
    // A file that failed to load still counts as used, so sounds stays in the list.
    EXPECT_EQ(used_data_names_, kCategoryNames);
    EXPECT_TRUE(audio_.calls.empty());

    for (const std::string& category : kCategoryNames) {
        if (category == "sounds") {
            continue;
        }
        SCOPED_TRACE(category);
        auto defs = assets::load_defs_file(root_, category);
        ASSERT_TRUE(defs.ok()) << defs.error();
        ASSERT_FALSE(defs->empty());
        for (const assets::Def& def : *defs) {
            EXPECT_TRUE(registered(assets::def_name(def))) << assets::def_name(def);
        }
    }
    EXPECT_FALSE(power_up_weapons_.empty());
    // The gameplay data is installed all the same, with the sounds the other
    // files name reported as undeclared.
    ASSERT_NE(gameplay_data_, nullptr);
    EXPECT_FALSE(lines_starting("data: ", 2).empty());
}

TEST_F(GameDataTest, CategoryNamesAreMatchedWholeInAnyCase) {
    // No data file exists, so a category that is tried shows as exactly one
    // "data file: " line naming its file.
    struct Case {
        const char* name;
        const char* file;  // null when the name is no category
    };
    const Case kCases[] = {
        {"Tanks", "tanks.ron"},
        {"MAP_OBJECTS", "map_objects.ron"},
        {"sounds", "sounds.ron"},
        {"tank", nullptr},
        {"", nullptr},
        {"map objects", nullptr},
        {"tanks ", nullptr},
        {"./tanks", nullptr},
        {"campaign", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        console_.lines.clear();
        GameDataHost h = host();
        // The return value only tells whether the name is a category. The files are absent here,
        // and the known names still give true.
        EXPECT_EQ(load_data_category(h, c.name), c.file != nullptr);
        if (c.file == nullptr) {
            EXPECT_TRUE(console_.lines.empty());
        } else {
            ASSERT_EQ(console_.lines.size(), 1u);
            EXPECT_EQ(console_.lines[0].level, LogLevel::error);
            EXPECT_NE(console_.lines[0].text.find(c.file), std::string::npos)
                << console_.lines[0].text;
        }
    }
    // Loading one category does not note its name as used, in contrast to load_game_data.
    EXPECT_TRUE(used_data_names_.empty());
}

TEST_F(GameDataTest, CategoryLoadsTheModsCopyOfItsFile) {
    write_data("cameras", "[CameraDef(name: \"RootCamera\")]");
    const fs::path mod = dir_ / "mods" / "m";
    fs::create_directories(mod / "data");
    write(mod / "data" / "Cameras.ron", "[CameraDef(name: \"ModCamera\", mode: \"Observer\")]");
    assets::ModIndex index{root_, {mod}, {}};
    // The key is the lower-case path by which the file is looked up, while the value keeps the
    // spelling on disk. A request for cameras thus finds the mod's Cameras.ron.
    index.files["data/cameras.ron"] = {"data/Cameras.ron", mod / "data" / "Cameras.ron"};
    assets::activate_mods(std::move(index));

    GameDataHost h = host();
    EXPECT_TRUE(load_data_category(h, "cameras"));
    EXPECT_TRUE(console_.lines.empty());
    EXPECT_TRUE(registered("ModCamera"));
    EXPECT_FALSE(registered("RootCamera"));

    // The host stays the same and only the overlay changes, so the next load reads the file under
    // root_.
    activate_mods_off();
    EXPECT_TRUE(load_data_category(h, "cameras"));
    EXPECT_TRUE(registered("RootCamera"));
}

TEST_F(GameDataTest, UnreadableFileRegistersNothingOfIt) {
    // The second record is broken: the whole file is refused, the first too.
    write_data("markers", "[MarkerDef(name: \"Good\"), MarkerDef(name: 5)]");
    GameDataHost h = host();
    EXPECT_TRUE(load_data_category(h, "markers"));
    ASSERT_EQ(lines_starting("data file: ", 2).size(), 1u);
    EXPECT_TRUE(registry_.entries.empty());
}

TEST_F(GameDataTest, RepeatedDatablocksUpdateWhileBotDriversAppend) {
    write_data("ai", R"([
        TankAiDef(name: "Bot", aim: 1),
        TankAiDef(name: "Bot", aim: 2),
        CameraDef(name: "Cam", mode: "a"),
        CameraDef(name: "cam", mode: "b"),
    ])");
    GameDataHost h = host();
    load_category_file(h, "ai");
    // Four records give three entries. Each TankAiDef is appended even under a name already there,
    // while cam finds Cam in another case and updates it: the entry keeps its first spelling and
    // takes mode b.
    ASSERT_EQ(registry_.entries.size(), 3u);
    EXPECT_EQ(registry_.entries[0].record.class_name, "TankAiDef");
    EXPECT_EQ(assets::find_field_value(registry_.entries[0].record, "aim"), "1");
    EXPECT_EQ(registry_.entries[1].record.class_name, "TankAiDef");
    EXPECT_EQ(assets::find_field_value(registry_.entries[1].record, "aim"), "2");
    EXPECT_EQ(registry_.entries[2].record.name, "Cam");
    EXPECT_EQ(assets::find_field_value(registry_.entries[2].record, "mode"), "b");
}

TEST_F(GameDataTest, SoundRecordsReachTheAudioSideAsStored) {
    GameDataHost h = host();
    // Eight records are stored and five reach the audio side: MusicDefs and CameraDef are no sound
    // classes, and the last SoundDef is refused.
    store_def_record(h, "SoundDescDef", "Desc", std::nullopt, true, {{"volume", "0.5"}});
    store_def_record(h, "SoundDef", "Base", std::nullopt, true,
                     {{"file", "a.ogg"}, {"description", "Desc"}});
    // Inherited fields come along.
    store_def_record(h, "SoundDef", "Child", "Base", true, {{"file", "b.ogg"}});
    // An update hands over the whole record, not just the pair given.
    store_def_record(h, "sounddef", "BASE", std::nullopt, true, {{"preload", "1"}});
    // A generic record counts by its class in any case, as a whole word.
    store_def_record(h, "musicdef", "Theme", std::nullopt, true, {{"num_moods", "2"}});
    store_def_record(h, "MusicDefs", "NotMusic", std::nullopt, true, {{"k1", "1"}});
    store_def_record(h, "CameraDef", "Cam", std::nullopt, true, {});
    // Refused by the registry (the name belongs to another class): not sent.
    store_def_record(h, "SoundDef", "Cam", std::nullopt, true, {{"file", "c.ogg"}});

    kr::test::RecordingAudio expected;
    expected.register_definitions("SoundDescDef", "Desc", {{"volume", "0.5"}});
    expected.register_definitions("SoundDef", "Base", {{"file", "a.ogg"}, {"description", "Desc"}});
    // Child takes over Base's fields and replaces file in place, so the pairs keep the parent's
    // order.
    expected.register_definitions("SoundDef", "Child",
                                  {{"file", "b.ogg"}, {"description", "Desc"}});
    // The update was written as sounddef BASE but arrives with the class and name stored first;
    // musicdef below was new and so keeps its own spelling.
    expected.register_definitions("SoundDef", "Base",
                                  {{"file", "a.ogg"}, {"description", "Desc"}, {"preload", "1"}});
    expected.register_definitions("musicdef", "Theme", {{"num_moods", "2"}});
    EXPECT_EQ(audio_.calls, expected.calls);
    EXPECT_TRUE(console_.lines.empty());
}

TEST_F(GameDataTest, SoundsFileGameListIsRegisteredInFileOrder) {
    write_data("sounds", R"((
        game: [
            SoundDescDef(name: "Desc", volume: 1),
            SoundDef(name: "Parent", file: "p.ogg", description: "Desc"),
            SoundDef(name: "Kid", parent: "Parent", preload: 1),
        ],
        interface: [],
        music: [],
    ))");
    GameDataHost h = host();
    EXPECT_TRUE(load_data_category(h, "Sounds"));
    const std::vector<std::string> calls = audio_.calls_to("register_definitions");
    // Kid's call shows the parent already resolved: file and description come from Parent, and
    // preload is its own.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "register_definitions(\"SoundDescDef\", \"Desc\", [volume=1])");
    EXPECT_EQ(calls[2],
              "register_definitions(\"SoundDef\", \"Kid\", [file=p.ogg, description=Desc, "
              "preload=1])");
}

TEST_F(GameDataTest, PowerUpWeaponTableTakesWeightOneWhenNoneIsGiven) {
    write_data("pickups", R"((
        pickups: [],
        weapons: [
            (projectile: "Speedy", sound: "SpeedySound", weight: 3),
            (projectile: "Plain", sound: ""),
        ],
    ))");
    // An entry put in beforehand shows that the table is replaced and not added to.
    power_up_weapons_ = {{"Old", "OldSound", 9}};
    GameDataHost h = host();
    load_power_up_weapon_table(h);
    const std::vector<gameplay::PowerUpWeaponEntry> want = {{"Speedy", "SpeedySound", 3},
                                                            {"Plain", "", 1}};
    EXPECT_EQ(power_up_weapons_, want);
    EXPECT_TRUE(console_.lines.empty());

    // A broken file leaves an empty table, not the old one.
    write_data("pickups", "(pickups: [])");
    // A pickups file without its weapons list is refused as a whole, with one error line.
    load_power_up_weapon_table(h);
    EXPECT_TRUE(power_up_weapons_.empty());
    EXPECT_EQ(lines_starting("data file: ", 2).size(), 1u);
}

TEST_F(GameDataTest, UnresolvedReferenceIsLoggedOnlyWhenNew) {
    GameDataHost h = host();
    ASSERT_TRUE(assets::merge_def_record(registry_, "ProjectileDef", "Shell", std::nullopt, true,
                                         {{"tank_explosion", "NoSuchBoom"}}));
    const std::string line =
        "data: Shell: tank_explosion names \"NoSuchBoom\", which is not declared";

    // The second rebuild finds the same problem again. It stays in problems, but no line is logged
    // for it, because the rebuild before had it too.
    rebuild_gameplay_data(h);
    rebuild_gameplay_data(h);
    EXPECT_EQ(lines_starting("data: ", 2), std::vector<std::string>{line});
    ASSERT_NE(gameplay_data_, nullptr);
    EXPECT_EQ(gameplay_data_->problems.size(), 1u);

    // Gone for one rebuild, then back: reported again.
    assets::set_record_field(registry_.entries[0].record, "tank_explosion", "");
    // The problem leaves the gameplay data here, which is what makes it count as new when the name
    // is put back. Having been logged two rebuilds earlier does not silence it.
    rebuild_gameplay_data(h);
    EXPECT_TRUE(gameplay_data_->problems.empty());
    assets::set_record_field(registry_.entries[0].record, "tank_explosion", "NoSuchBoom");
    rebuild_gameplay_data(h);
    EXPECT_EQ(lines_starting("data: ", 2), (std::vector<std::string>{line, line}));
}

TEST_F(GameDataTest, UsedDataNamesAreNormalisedAndKeptOnce) {
    // Names are put in lower case and lose leading dots and slashes, so ./tanks is Tanks again and
    // /.missions/M1.RON becomes missions/m1.ron. A repeated name is dropped, and the order of
    // first use stays.
    std::vector<std::string> names;
    note_used_file(names, "Tanks");
    note_used_file(names, "./tanks");
    note_used_file(names, "/.missions/M1.RON");
    note_used_file(names, "missions/m1.ron");
    EXPECT_EQ(names, (std::vector<std::string>{"tanks", "missions/m1.ron"}));
}

TEST_F(GameDataTest, SecondLoadAddsNoDatablocks) {
    root_ = kBuiltinRoot;
    GameDataHost h = host();
    load_game_data(h);
    // Bot drivers are no datablocks: each load appends them again.
    std::size_t bot_drivers = 0;
    for (const auto& entry : registry_.entries) {
        bot_drivers += entry.record.class_name == "TankAiDef" ? 1 : 0;
    }
    // With no bot drivers in the data, the sum below could not show that they are appended.
    ASSERT_GT(bot_drivers, 0u);
    const std::size_t first = registry_.entries.size();
    load_game_data(h);
    // Other records update the entries they already have, so if the first load gave 100 entries
    // with 4 drivers among them, the second would end at 104.
    EXPECT_EQ(registry_.entries.size(), first + bot_drivers);
    EXPECT_TRUE(console_.lines.empty());
    EXPECT_EQ(used_data_names_, kCategoryNames);
}

}  // namespace
}  // namespace kr::engine
