/*
 * Drives EngineMenuHost, the object through which the menus read and change the engine, against a
 * real host on temporary folders. The tests set up state in the host's settings, clock, client and
 * cache, call one or more menu operations, and then look at the returned values, the settings
 * store, the console log or the saved files. An EngineMenuHost is made for one frame, while the
 * host and the MenuHostCache live in the fixture and carry state from one frame to the next. Held
 * keys and opened addresses go through links that the fixture replaces with recorders, so no
 * desktop program is started.
 */
#include "engine/menu/engine_menu_host.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/client/server_messages.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host.h"
#include "engine/host/host_mods.h"
#include "gameplay/server_state.h"
#include "platform/file_read.h"
#include "platform/process.h"
#include "shell/roster.h"
#include "shell/setting_keys.h"
#include "shell/vars.h"
#include "support/host_dialogs.h"
#include "support/recording_painter.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// A host over an empty asset folder and a temporary user folder, with the
// menu host's links recorded.
class EngineMenuHostTest : public test::TempDirTest {
protected:
    // The base SetUp comes first because dir_ is used right after it. A failed host_create ends
    // SetUp with a fatal failure, and the framework then skips the test body, which would
    // otherwise use a null host.
    void SetUp() override {
        test::TempDirTest::SetUp();
        fs::create_directories(dir_ / "assets" / "missions");
        HostStartOptions options;
        options.assets = dir_ / "assets";
        options.user_dir = dir_ / "user";
        options.console_echo = false;
        auto made = host_create(options, nullptr);
        ASSERT_TRUE(made) << made.error();
        host = std::move(made).value();
        // The host is given a server state by hand, since no mission is started here. The final
        // scores tests read their round pause from it, and one of them takes it away again.
        host->rules.server_state = gameplay::new_server_state();
    }

    // The functions hold a pointer to the fixture, so what they record stays there after the
    // EngineMenuHost that called them is gone.
    MenuHostLinks links() {
        MenuHostLinks made;
        made.release_held_keys = [this] { ++keys_released; };
        made.open_with = [this](std::string_view program, std::string_view argument) -> Status {
            // Program and argument are joined by one blank, which is the form the expected lists
            // are written in.
            opened.push_back(std::string(program) + " " + std::string(argument));
            return open_result;
        };
        return made;
    }
    // The host object of one menu frame.
    EngineMenuHost frame() { return EngineMenuHost(*host, cache, links()); }

    // Reads the store itself and not the menu host, so a test sees what was written even where the
    // menu host would clamp or translate it.
    std::string setting(std::string_view key) const {
        return shell::get_setting_string(host->user.vars, key);
    }
    void set(std::string_view key, std::string_view text) {
        shell::set_setting_string(host->user.vars, key, text);
    }
    // Asks a new frame for the list, so a change that was kept just in the caller's menu object
    // would not show up here.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const menu::PlayerProfile& p : frame().player_profiles()) {
            out.push_back(p.name);
        }
        return out;
    }
    // Gives the log lines that begin with the prefix, each with its level in front: a line "menu:
    // x" of level 1 comes back as "1 menu: x". The prefix is matched against the text alone,
    // without the level.
    std::vector<std::string> console_lines(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const ConsoleLine& line : host->console.log.lines) {
            if (line.text.rfind(prefix, 0) == 0) {
                found.push_back(std::to_string(static_cast<int>(line.level)) + " " + line.text);
            }
        }
        return found;
    }
    // A folder where the file should be: every write of it fails.
    void block_user_file(std::string_view name) {
        // The inner folder "x" keeps the blocking folder from being empty, so a plain remove of
        // that path fails as well.
        fs::create_directories(dir_ / "user" / std::string(name) / "x");
    }

    std::unique_ptr<HostContext> host;
    // Frames hold this by reference: a test may change it after frame() and the same menu object
    // sees the change.
    MenuHostCache cache;
    int keys_released = 0;
    std::vector<std::string> opened;
    // It starts as success; a test assigns an error to make the next open_with fail.
    Status open_result;
};

TEST_F(EngineMenuHostTest, RosterMessagesAndTheSavedRoster) {
    EngineMenuHost menu = frame();
    // A name of blanks counts as no name and is refused before the roster changes.
    EXPECT_EQ(menu.create_player("   "), "Please enter a player name.");
    EXPECT_EQ(menu.create_player(" Ace "), std::nullopt);
    // Reading the flag clears it, so the second call in the same frame must already answer false.
    EXPECT_TRUE(menu.take_profiles_changed());
    EXPECT_FALSE(menu.take_profiles_changed());
    // The same frame sees the new roster.
    EXPECT_EQ(menu.player_profiles().size(), 1u);
    // Creating a player also selects it: the name lands in player.name without a call of
    // select_player, and with the outer blanks cut off.
    EXPECT_EQ(menu.current_player(), "Ace");
    EXPECT_EQ(setting("player.name"), "Ace");
    EXPECT_EQ(setting("player.team"), "");
    // A name that differs only in case and blanks.
    EXPECT_EQ(menu.create_player("  aCE "), "A player named \"aCE\" already exists.");
    // With Ace these five make six, the highest number allowed, so the next creation must fail for
    // the count and not for its name.
    for (const char* name : {"Bo", "Cy", "Di", "Ed", "Flo"}) {
        EXPECT_EQ(menu.create_player(name), std::nullopt) << name;
    }
    EXPECT_EQ(menu.create_player("Gus"), "There can be at most 6 players.");
    // The five creations raised the flag again. It has to be read here, or the check after select
    // and delete would find it still up.
    EXPECT_TRUE(menu.take_profiles_changed());
    EXPECT_EQ(names(), (std::vector<std::string>{"Ace", "Bo", "Cy", "Di", "Ed", "Flo"}));
    // The lookup of select and delete is exact.
    EXPECT_EQ(menu.select_player("ace"), "No player named \"ace\"");
    EXPECT_EQ(menu.select_player(" Ace"), "No player named \" Ace\"");
    // The last player created was Flo, so this is a real change of player and not a repeat of the
    // current one.
    EXPECT_EQ(menu.select_player("Ace"), std::nullopt);
    EXPECT_EQ(setting("player.name"), "Ace");
    EXPECT_EQ(menu.delete_player("bo"), "No player named \"bo\"");
    EXPECT_EQ(menu.delete_player("Bo"), std::nullopt);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ace", "Cy", "Di", "Ed", "Flo"}));
    // Only a created player raises the flag; the keys go after the boot.
    EXPECT_FALSE(menu.take_profiles_changed());
    // Players were created, selected and deleted up to here, yet no key was released, because the
    // console had not booted.
    EXPECT_EQ(keys_released, 0);
    // From here on a change of player releases the held keys, which the count of one after the
    // next selection shows.
    host->console.booted = true;
    EXPECT_EQ(menu.select_player("Cy"), std::nullopt);
    EXPECT_EQ(keys_released, 1);
    // players.ron holds the roster as it stands.
    const auto text = platform::read_whole_file(dir_ / "user" / "players.ron");
    ASSERT_TRUE(text);
    auto saved = shell::load_players_text(*text);
    ASSERT_TRUE(saved);
    // Six were created and Bo was deleted. The file is read back through the roster's own loader,
    // so the check covers its format too.
    EXPECT_EQ(shell::player_count(*saved), 5u);
    EXPECT_EQ(shell::player_name_at(*saved, shell::last_selection(*saved)), "Cy");
}

TEST_F(EngineMenuHostTest, ANameIsCheckedAsTheRosterWouldStoreIt) {
    EngineMenuHost menu = frame();
    ASSERT_EQ(menu.create_player("Al"), std::nullopt);
    // "Al." is stored as "Al": compared as typed it would pass and leave two
    // players of one name, the second never selectable.
    EXPECT_EQ(menu.create_player("Al."), "A player named \"Al\" already exists.");
    // The underscore at the end is dropped as well, and the comparison ignores case. The message
    // quotes the cleaned name in the case it was typed, "al", not the stored "Al".
    EXPECT_EQ(menu.create_player("al_"), "A player named \"al\" already exists.");
    EXPECT_EQ(names(), std::vector<std::string>{"Al"});
}

TEST_F(EngineMenuHostTest, AFailedSaveIsShownAsAMessage) {
    // Both files are blocked before the first menu call, so that every save below meets the folder
    // in its way.
    block_user_file("players.ron");
    block_user_file("settings.ron");
    EngineMenuHost menu = frame();
    // create_player has a return value for its message, so the failed save comes back there, while
    // the log gets a line of its own.
    const std::optional<std::string> created = menu.create_player("Ace");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->rfind("Could not save players.ron: ", 0), 0u) << *created;
    ASSERT_FALSE(console_lines("saves: write players.ron").empty());

    // apply_options returns nothing, so its failure can reach the player just as a pending dialog.
    // It is a notice and not a question, as there is nothing to decide.
    menu.apply_options(menu.load_options());
    ASSERT_TRUE(menu.pending_dialog());
    EXPECT_EQ(menu.pending_dialog()->text.rfind("Could not save settings.ron: ", 0), 0u);
    EXPECT_FALSE(menu.pending_dialog()->question);
    // Taking the first dialog away makes sure that the next one found comes from set_enabled_mods.
    host->legacy.pending_dialog.reset();
    menu.set_enabled_mods({"a", "b"});
    // The setting holds the new value in memory even though its file could not be written. The ids
    // are joined by a tab.
    EXPECT_EQ(setting("mods.enabled"), "a\tb");
    ASSERT_TRUE(menu.pending_dialog());
    EXPECT_EQ(menu.pending_dialog()->text.rfind("Could not save settings.ron: ", 0), 0u);
}

TEST_F(EngineMenuHostTest, OptionsSaveAndApply) {
    EngineMenuHost menu = frame();
    menu::OptionsRecord options = menu.load_options();
    options.width = 1280;
    options.height = 720;
    options.master_volume = 0.5f;
    options.dynamic_lights = false;
    // This strength is set together with lights that are off, which is the one pair that does not
    // come back as it was given.
    options.dynamic_light_strength = 1.5f;
    options.max_fps = 144;
    menu.apply_options(options);
    EXPECT_FALSE(menu.pending_dialog());
    // The third number, 32, is added on writing; the options record holds just width and height.
    EXPECT_EQ(setting("video.sim_resolution"), "1280 720 32");
    EXPECT_EQ(setting("video.shell_resolution"), "1280 720 32");
    // Lights that are off are saved with strength 0, so the 1.5 is lost. After this one correction
    // the loaded record must equal the applied one in all its fields.
    options.dynamic_light_strength = 0.0f;
    EXPECT_EQ(menu.load_options(), options);
    EXPECT_TRUE(host->frame.video_settings_changed);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "user" / "settings.ron"));
}

// Apply hands the window its size and mode for the next redraw, in both
// directions, rather than leaving them to the next start.
TEST_F(EngineMenuHostTest, ApplyAsksTheWindowForTheVideoModeAtOnce) {
    EngineMenuHost menu = frame();
    menu::OptionsRecord options = menu.load_options();
    options.width = 1024;
    options.height = 768;
    options.window_mode = 1;
    menu.apply_options(options);
    EXPECT_TRUE(host->frame.video_mode_pending);
    EXPECT_EQ(host->frame.display.window, (DisplayMode{1024, 768}));
    EXPECT_TRUE(host->frame.display.full_screen);

    // The flag is cleared by hand, since no redraw runs here to take it. Without this the second
    // apply would pass on the flag left by the first.
    host->frame.video_mode_pending = false;
    options.width = 1280;
    options.height = 720;
    options.window_mode = 0;
    menu.apply_options(options);
    EXPECT_TRUE(host->frame.video_mode_pending);
    EXPECT_EQ(host->frame.display.window, (DisplayMode{1280, 720}));
    EXPECT_FALSE(host->frame.display.full_screen);
    EXPECT_EQ(setting("video.full_screen"), "0");
}

TEST_F(EngineMenuHostTest, TheGameDataRecordAndTheInstalledMods) {
    set("game_data.source", "/games/varnath");
    set("game_data.imported", "2024-05-01T10:00:00Z");
    const fs::path mods = dir_ / "user" / "mods";
    // These are three mods in the user folder, each with one mission file. Just Heavy gets a
    // mod.ron, so the list has to cope with mods that describe nothing about themselves.
    for (const char* name : {"Arena", "Heavy", "Looks"}) {
        fs::create_directories(mods / name / "missions");
        write(mods / name / "missions" / "x.ron", "(x)");
    }
    write(mods / "Heavy" / "mod.ron", R"((name: "Heavy Rules", version: "1.2"))");
    set("mods.enabled", "Looks\tHeavy");
    EngineMenuHost menu = frame();
    // Heavy alone is put among the mods of the loaded assets. That separates the two answers
    // checked below: Looks and Heavy are enabled by the setting, but only Heavy is active in the
    // running engine.
    for (const assets::ModRecord& mod : list_mods(host->user)) {
        if (mod.id == "Heavy") {
            host->data.assets.mods.push_back(mod);
        }
    }

    EXPECT_EQ(menu.game_data_info(), (menu::GameDataInfo{"/games/varnath", "2024-05-01T10:00:00Z",
                                                         (dir_ / "assets").string()}));
    const std::optional<menu::ModList> listed = menu.mods();
    ASSERT_TRUE(listed);
    std::vector<std::string> keys;
    for (const menu::ModEntry& entry : listed->entries) {
        keys.push_back(entry.key + (entry.enabled ? "+" : "-"));
    }
    // The enabled ones first, in the setting's order; then the others.
    EXPECT_EQ(keys, (std::vector<std::string>{"Looks+", "Heavy+", "Arena-"}));
    // The name and version come from mod.ron, while the key stays the folder's name, "Heavy". The
    // key is what the setting stores.
    EXPECT_EQ(listed->entries[1].name, "Heavy Rules");
    EXPECT_EQ(listed->entries[1].version, "1.2");
    EXPECT_EQ(listed->active, std::vector<std::string>{"Heavy"});
    EXPECT_EQ(listed->folder, mods.string());

    // The order given is the order stored, and an empty list stores an empty text instead of
    // leaving the old one.
    menu.set_enabled_mods({"Heavy", "Arena", "Looks"});
    EXPECT_EQ(setting("mods.enabled"), "Heavy\tArena\tLooks");
    menu.set_enabled_mods({});
    EXPECT_EQ(setting("mods.enabled"), "");
}

// Every option key read from the store as the Settings screen gets it:
// absent keys give the record's defaults, present ones their load ranges.
TEST_F(EngineMenuHostTest, OptionsLoadWithTheirDefaultsAndRanges) {
    constexpr std::string_view kKeys[] = {"video.sim_resolution",
                                          "video.full_screen",
                                          "video.window_mode",
                                          "video.disable_vertical_sync",
                                          "video.detail_level",
                                          "audio.master_volume",
                                          "audio.music_volume",
                                          "audio.sound_volume",
                                          "input.mouse_sensitivity",
                                          "input.invert_mouse",
                                          "input.reverse_steering",
                                          "input.aim_mode",
                                          "graphics.glass_jar",
                                          "graphics.hdr",
                                          "graphics.bloom",
                                          "graphics.normal_maps",
                                          "graphics.normal_strength",
                                          "graphics.ssao",
                                          "graphics.show_fps",
                                          "graphics.dynamic_lights",
                                          "graphics.dynamic_light_strength",
                                          "graphics.hud_scale",
                                          "graphics.ao_strength",
                                          "video.max_fps",
                                          "graphics.shadows"};
    // A new host may already have some of these keys in its store; removing them makes the load
    // below run on absent keys.
    for (const std::string_view key : kKeys) {
        shell::remove_setting(host->user.vars, key);
    }
    EngineMenuHost menu = frame();
    menu::OptionsRecord absent;
    // An absent video.full_screen reads as on.
    absent.window_mode = 1;
    EXPECT_EQ(menu.load_options(), absent);

    // One key with its text, and a predicate that looks at the fields this key decides.
    struct Case {
        const char* key;
        const char* text;
        std::function<bool(const menu::OptionsRecord&)> holds;
    };
    using R = const menu::OptionsRecord&;
    // A resolution needs two numbers, so "1920" alone falls back to 800 by 600, as words do. The
    // text "borderless" is matched in any case and gives mode 2, while "windowed" still gives 1,
    // because the absent full_screen key reads as on. Whole-number options drop the fraction and
    // are then held in range: a detail level of 1.9 is 1 and 7.9 is 2. The frame limit keeps -1 as
    // it is.
    const Case cases[] = {
        {"video.sim_resolution", "1024 768 16",
         [](R o) { return o.width == 1024 && o.height == 768; }},
        {"video.sim_resolution", "1920", [](R o) { return o.width == 800 && o.height == 600; }},
        {"video.sim_resolution", "wide tall",
         [](R o) { return o.width == 800 && o.height == 600; }},
        {"video.full_screen", "0", [](R o) { return o.window_mode == 0; }},
        {"video.window_mode", "BorderLess", [](R o) { return o.window_mode == 2; }},
        {"video.window_mode", "windowed", [](R o) { return o.window_mode == 1; }},
        {"video.disable_vertical_sync", "1", [](R o) { return !o.vsync; }},
        {"video.detail_level", "7.9", [](R o) { return o.detail_level == 2; }},
        {"video.detail_level", "1.9", [](R o) { return o.detail_level == 1; }},
        {"video.detail_level", "-1", [](R o) { return o.detail_level == 0; }},
        {"audio.master_volume", "1.5", [](R o) { return o.master_volume == 1.0f; }},
        {"audio.music_volume", "-2", [](R o) { return o.music_volume == 0.0f; }},
        {"input.mouse_sensitivity", "0.5", [](R o) { return o.mouse_sensitivity == 0.5f; }},
        {"input.aim_mode", "1.9", [](R o) { return o.aim_mode == 1; }},
        {"input.aim_mode", "7", [](R o) { return o.aim_mode == 1; }},
        {"input.aim_mode", "0.9", [](R o) { return o.aim_mode == 0; }},
        {"input.aim_mode", "-3", [](R o) { return o.aim_mode == 0; }},
        {"input.aim_mode", "", [](R o) { return o.aim_mode == 0; }},
        {"graphics.bloom", "3", [](R o) { return o.bloom == 1.0f; }},
        {"graphics.normal_strength", "5", [](R o) { return o.normal_strength == 2.0f; }},
        {"graphics.ssao", "9", [](R o) { return o.ssao == 2; }},
        {"graphics.dynamic_light_strength", "2.5",
         [](R o) { return o.dynamic_light_strength == 2.0f; }},
        {"graphics.hud_scale", "0.1", [](R o) { return o.hud_scale == 0.5f; }},
        {"graphics.hud_scale", "9", [](R o) { return o.hud_scale == 1.5f; }},
        {"graphics.ao_strength", "3", [](R o) { return o.ao_strength == 2.0f; }},
        {"video.max_fps", "-1", [](R o) { return o.max_fps == -1; }},
        {"video.max_fps", "75.6", [](R o) { return o.max_fps == 75; }},
        {"graphics.shadows", "-4", [](R o) { return o.shadows == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        set(c.key, c.text);
        EXPECT_TRUE(c.holds(menu.load_options()));
        // Each case must see its own key alone: a full_screen of 0 left behind would reach the
        // window_mode cases after it.
        shell::remove_setting(host->user.vars, c.key);
    }
}

// What apply writes: the resolution twice, the window mode as two keys,
// vertical sync inverted, no light strength while the lights are off, the
// frame limit signed.
TEST_F(EngineMenuHostTest, OptionsApplyWritesEveryKey) {
    EngineMenuHost menu = frame();
    // The record starts from its defaults and not from load_options, so what is written does not
    // depend on the store's contents.
    menu::OptionsRecord o;
    o.width = 1600;
    o.height = 900;
    o.window_mode = 2;
    o.vsync = false;
    o.detail_level = 1;
    o.aim_mode = 0;
    o.dynamic_lights = false;
    o.dynamic_light_strength = 1.5f;
    o.max_fps = -1;
    o.shadows = 2;
    menu.apply_options(o);
    // Mode 2 is written as full_screen 1 plus "borderless", so the two keys have to be read
    // together: full_screen alone does not tell it from mode 1.
    const std::pair<const char*, const char*> written[] = {
        {"video.sim_resolution", "1600 900 32"},
        {"video.shell_resolution", "1600 900 32"},
        {"video.full_screen", "1"},
        {"video.window_mode", "borderless"},
        {"video.disable_vertical_sync", "1"},
        {"video.detail_level", "1"},
        {"input.aim_mode", "0"},
        {"graphics.dynamic_lights", "0"},
        {"graphics.dynamic_light_strength", "0"},
        {"video.max_fps", "-1"},
        {"graphics.shadows", "2"},
    };
    for (const auto& [key, text] : written) {
        EXPECT_EQ(setting(key), text) << key;
    }
    // The second apply goes the other way on the same store, which shows that the old values are
    // replaced. A frame limit of 0 is written as "0", distinct from the -1 before it.
    o.window_mode = 0;
    o.vsync = true;
    o.max_fps = 0;
    menu.apply_options(o);
    EXPECT_EQ(setting("video.full_screen"), "0");
    EXPECT_EQ(setting("video.window_mode"), "windowed");
    EXPECT_EQ(setting("video.disable_vertical_sync"), "0");
    EXPECT_EQ(setting("video.max_fps"), "0");
    // Vertical sync also reaches the frame state at once, and there it is not inverted as it is in
    // the settings key.
    EXPECT_TRUE(host->frame.vsync);
}

TEST_F(EngineMenuHostTest, TheTankSettingReadsWithTheLock) {
    struct Case {
        const char* text;
        std::uint64_t unlocked;
        std::uint64_t locked;
    };
    // The columns are the stored text, then the tank with the lock open, then with it closed. Too
    // high a number becomes 3, the last tank, and while that one is locked the answer is 1 rather
    // than the nearest free tank, 2. Reading takes the number at the start, so " +1x" is 1; a
    // negative or wordy text is 0.
    const Case cases[] = {{"7", 3, 1},  {"3", 3, 1},   {"2", 2, 2}, {" +1x", 1, 1},
                          {"-2", 0, 0}, {"abc", 0, 0}, {"", 0, 0}};
    EngineMenuHost menu = frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        set("player.tank", c.text);
        set("player.unlock_baby_boss", "1");
        EXPECT_EQ(menu.player_tank(), c.unlocked);
        set("player.unlock_baby_boss", "0");
        EXPECT_EQ(menu.player_tank(), c.locked);
    }
    set("player.tank", "0");
    // The loop ended with the lock closed, so tank 3 is refused and the setting stays at 0. Tank 4
    // does not exist and is refused the same way; neither is clamped to a nearby tank, unlike a
    // value that is read.
    menu.set_player_tank(3);
    EXPECT_EQ(setting("player.tank"), "0");
    menu.set_player_tank(4);
    EXPECT_EQ(setting("player.tank"), "0");
    menu.set_player_tank(2);
    EXPECT_EQ(setting("player.tank"), "2");
    set("player.unlock_baby_boss", "1");
    // The same call that was refused above is accepted once the lock is open. The menu object is
    // still the same one, so the lock is read anew at each call.
    menu.set_player_tank(3);
    EXPECT_EQ(setting("player.tank"), "3");
    EXPECT_FALSE(menu.tank_choices()[3].locked);
}

TEST_F(EngineMenuHostTest, SettingsThatTheHostFormReads) {
    EngineMenuHost menu = frame();
    // The upper limit is applied on writing: the store itself holds 3, not the 9 that was asked
    // for.
    menu.set_min_health_packs(9);
    EXPECT_EQ(setting("server.min_health_packs"), "3");
    EXPECT_EQ(menu.min_health_packs(), 3u);
    menu.set_min_health_packs(1);
    EXPECT_EQ(menu.min_health_packs(), 1u);
    // A blank text counts as not set and gives on. Otherwise the number decides, with anything but
    // 0 as on, so "-3" is on, while a word has no number and is off.
    for (const auto& [text, on] : std::vector<std::pair<const char*, bool>>{
             {"", true}, {"  ", true}, {"0", false}, {"-3", true}, {"x", false}, {" 1", true}}) {
        set("server.replace_bots", text);
        EXPECT_EQ(menu.replace_bots(), on) << '"' << text << '"';
    }

    // Without a host.mission there is no saved game to offer, whatever the other keys hold.
    EXPECT_FALSE(menu.saved_host_game());
    set("host.mission", "missions/crater.ron");
    set("server.max_bots", "25");
    set("server.name", "   ");
    set("player.name", "Ace");
    set("player.tank", "7");
    // The stored values are brought into range on reading: 25 bots become 10, tank 7 becomes 3,
    // and a name of blanks is replaced by one made from the player's name. The mission becomes a
    // rotation of one.
    std::optional<menu::HostGame> game = menu.saved_host_game();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->game.bots.size(), 10u);
    EXPECT_EQ(game->name, "Ace's game");
    EXPECT_EQ(game->game.player_tank, 3u);
    EXPECT_EQ(game->game.player_team, menu::TeamChoice::Auto);
    EXPECT_EQ(game->rotation, std::vector<std::string>{"missions/crater.ron"});
    set("server.max_bots", "-4");
    set("server.name", " My server ");
    // A negative number of bots gives an empty list. A name that is not blank is kept as it is,
    // with its outer blanks.
    game = menu.saved_host_game();
    EXPECT_TRUE(game->game.bots.empty());
    EXPECT_EQ(game->name, " My server ");
}

TEST_F(EngineMenuHostTest, FinalScoresCountDownTheNextMap) {
    host->rules.server_state->round_pause_s = 10;
    // No results are up yet, so there is no view at all, which is different from a view with
    // nothing in it.
    EXPECT_FALSE(frame().final_scores());
    cache.results_up = 1;
    // Both times are in milliseconds of the host clock and the pause is in seconds. From 4000 to
    // 4500 half a second has passed, which leaves 10 - 0.5 = 9.5.
    cache.results_time = 4000;
    host->timers.clock_ms = 4500;
    std::optional<menu::ResultsView> view = frame().final_scores();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->next_map_in, 9.5f);
    EXPECT_TRUE(view->hosted);
    // Twelve seconds have passed since the results, more than the pause of ten; the answer stops
    // at 0 and does not turn negative.
    host->timers.clock_ms = 16000;
    EXPECT_EQ(frame().final_scores()->next_map_in, 0.0f);
    // A clock earlier than the results counts as no time passed.
    host->timers.clock_ms = 100;
    EXPECT_EQ(frame().final_scores()->next_map_in, 10.0f);
}

TEST_F(EngineMenuHostTest, FinalScoresShowTheCountersOnceTheBoardHasThem) {
    cache.results_up = 1;
    // This is a reference into the host's own list, so a row added here shows in the next view.
    std::vector<gameplay::BoardRow>& rows = host->client.client_play.player_list.player_rows;
    // The row has six fields parted by tabs, and its team text "t" is not a known one, which gives
    // team -1.
    rows = {{"1", "t\tAl\t5\t1\t2\t3"}};
    std::optional<menu::ResultsView> view = frame().final_scores();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->show_kda);
    ASSERT_EQ(view->players.size(), 1u);
    EXPECT_EQ(view->players[0].team, -1);
    // This row has a seventh field, and the counters are then shown for the board although the
    // first row lacks it. The team "blue" is read as 2.
    rows.push_back({"2", "blue\tBo\t4\t1\t2\t3\t9"});
    view = frame().final_scores();
    EXPECT_TRUE(view->show_kda);
    EXPECT_EQ(view->players[1].team, 2);
}

TEST_F(EngineMenuHostTest, FinalScoresOfARemoteServersMatch) {
    // A client of another machine's server at a match's end: nothing hosted
    // here, which must not end the engine.
    host->client.client_replication.emplace();
    cache.results_up = 1;
    std::optional<menu::ResultsView> view = frame().final_scores();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->hosted);
    // No end of the game has come from the server, so there is nothing to count from and the time
    // left is 0.
    EXPECT_EQ(view->next_map_in, 0.0f);
    // Now the client is not joined to anything either, and the server state is gone. The view must
    // still come, without reading the round pause through the missing state.
    host->client.client_replication.reset();
    host->rules.server_state.reset();
    EXPECT_FALSE(frame().final_scores()->hosted);
}

TEST_F(EngineMenuHostTest, FinalScoresOfARemoteServersMatchCountDownFromItsEnd) {
    // The remote server loads its next mission a round pause after the end
    // of the game it sent: the client counts down from that message on its
    // own host clock.
    host->client.client_replication.emplace();
    // The clock is set before the message comes in, because the time of receipt is what the
    // countdown starts from.
    host->timers.clock_ms = 20000;
    host->server_messages.receive(gameplay::GameEnd{""});
    cache.results_up = 1;
    // The results went up 32 ms after the message. The two times differ so that the test can tell
    // which of them is used.
    cache.results_time = 20032;
    host->timers.clock_ms = 21500;
    std::optional<menu::ResultsView> view = frame().final_scores();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->hosted);
    // From 20000 to 21500 are 1.5 s, and 1.5 s are left of a pause of 3 s. Counted from
    // results_time the answer would be 1.532. At 24000 the pause is over and the time left stays
    // at 0.
    EXPECT_EQ(view->next_map_in, 1.5f);
    host->timers.clock_ms = 24000;
    EXPECT_EQ(frame().final_scores()->next_map_in, 0.0f);
}

TEST_F(EngineMenuHostTest, PendingDialogsOfTheFirstTwoModesAsk) {
    EngineMenuHost menu = frame();
    // Modes 0 and 1 are questions with an answer to give; the others, the menu's own notice among
    // them, are just shown.
    for (const int mode : {0, 1, 2, 4, int{kMenuNoticeMode}}) {
        host->legacy.pending_dialog = PendingDialog{"Leave?", static_cast<std::uint8_t>(mode)};
        EXPECT_EQ(menu.pending_dialog(), (menu::PendingDialog{"Leave?", mode < 2})) << mode;
    }
    // An answer takes the dialog away, here the last one of the loop, which is a notice.
    menu.answer_dialog(1);
    EXPECT_FALSE(host->legacy.pending_dialog);
}

// The mission line names what the server said it loads; before that it
// holds the engine's own line (a join's server), and a new load forgets the
// mission of the one before.
TEST_F(EngineMenuHostTest, LoadingNamesTheMissionTheServerLoads) {
    host->legacy.front_end = true;
    host->frame.video_initialised = true;
    // This text stands for the load before and has to be in place before the loading screen opens,
    // since the opening is what must make it forgotten.
    host->client.received.load_info_text = "Old Fort";
    test::set_menu_screen(*host, LegacyGui::loadingGui, {});
    // The engine's own line is set after the screen is opened, and it is the title until the
    // server names a mission.
    host->loading.title_text = "Joining Den";
    EngineMenuHost menu = frame();
    ASSERT_TRUE(menu.loading_status());
    EXPECT_EQ(menu.loading_status()->title, "Joining Den");
    host->client.received.load_info_text = "Hill Fort";
    // The server's text now goes ahead of title_text, which still holds its line. The same menu
    // object gives both answers, so the title is not kept from the first call.
    EXPECT_EQ(menu.loading_status()->title, "Hill Fort");
    EXPECT_EQ(menu.loading_status()->stage, "Connecting...");
}

TEST_F(EngineMenuHostTest, OnlyWebAddressesAreOpened) {
    EngineMenuHost menu = frame();
    menu.open_link("https://korvel.invalid/help");
    menu.open_release_page();
    // Plain http is refused like the local file and the bare option; https is the one form in this
    // test that gets through. An argument such as "--help" would reach the opener as an option of
    // its own.
    menu.open_link("http://korvel.invalid/");
    menu.open_link("file:///etc/passwd");
    menu.open_link("--help");
    const std::string opener = std::string(platform::kDesktopOpener) + " ";
    // The recorder holds just the two https pages, in the order of the calls; a refused address
    // does not reach the link at all.
    EXPECT_EQ(opened, (std::vector<std::string>{opener + "https://korvel.invalid/help",
                                                opener + "https://korvel.invalid/releases"}));
    EXPECT_EQ(console_lines("menu: not a web page address").size(), 3u);
    // From here the recorder still notes the call but answers with this error, which the menu host
    // has to put in the log with its own prefix.
    open_result = kr::err("cannot open https://x.invalid/ with xdg-open: gone");
    menu.open_link("https://x.invalid/");
    EXPECT_EQ(
        console_lines("menu: cannot"),
        std::vector<std::string>{"1 menu: cannot open https://x.invalid/ with xdg-open: gone"});
    // The release page goes through the same link, but its failure is logged under "update:"
    // instead of "menu:".
    menu.open_release_page();
    EXPECT_EQ(console_lines("update: cannot").size(), 1u);
}

TEST_F(EngineMenuHostTest, TankPreviewRequestsAndAnswers) {
    EngineMenuHost menu = frame();
    // There are four tanks, 0 to 3, so index 4 gives no texture and also leaves no request behind.
    EXPECT_FALSE(menu.tank_preview(4, {256, 256}));
    EXPECT_FALSE(cache.preview_request);
    // A valid index without a picture in the cache gives none for now and leaves a request. There
    // is room for one request, so the next call, for tank 2, takes the place of this one.
    EXPECT_FALSE(menu.tank_preview(1, {256, 128}));
    EXPECT_FALSE(menu.tank_preview(2, {300, 200}));
    ASSERT_TRUE(cache.preview_request);
    EXPECT_EQ(cache.preview_request->index, 2u);
    EXPECT_EQ(cache.preview_request->size, (menu::PixelSize{300, 200}));
    // The files are numbered from 01 and the index from 0, so index 2 asks for tank03 and
    // brainjar03.
    EXPECT_EQ(cache.preview_request->shape_path,
              host->data.asset_dir / "models" / "tanks" / "tank03.dts");
    EXPECT_EQ(cache.preview_request->jar_path,
              host->data.asset_dir / "models" / "tanks" / "brainjar03.dts");
    auto texture = std::make_shared<menu::PainterTexture>();
    // The test plays the part of the renderer and puts its answer in the cache. Index and texture
    // belong together: the picture is handed out for tank 2, while a request for tank 0 gets
    // nothing.
    cache.preview_index = 2;
    cache.preview_texture = texture;
    EXPECT_EQ(menu.tank_preview(2, {300, 200}), texture);
    EXPECT_FALSE(menu.tank_preview(0, {300, 200}));
}

TEST_F(EngineMenuHostTest, AnInternetSearchWithoutMasterServersStartsNoQuery) {
    EngineMenuHost menu = frame();
    menu.set_browser_source(1);
    // The text is empty, so the search has no server to ask. The refresh then logs one line and
    // ends, and does not stay in the searching state.
    menu.set_master_servers("");
    EXPECT_EQ(menu.master_servers(), "");
    menu.refresh_servers();
    EXPECT_EQ(console_lines("server list:"),
              std::vector<std::string>{"1 server list: no master server (net.master_server)"});
    EXPECT_FALSE(menu.browser_searching());
    EXPECT_TRUE(menu.server_rows().empty());
    // The engine can tell when its rows change: no browser yet, no rows.
    EXPECT_EQ(menu.server_rows_version(), std::optional<std::uint64_t>{0});
}

// Every operation once, in one frame: each gives the engine back, so that
// none meets it taken.
TEST_F(EngineMenuHostTest, EveryOperationGivesTheEngineBack) {
    set("host.mission", "missions/crater.ron");
    // The mission, the results and the dialog are set first, so that saved_host_game, final_scores
    // and pending_dialog have something to work on instead of returning early.
    cache.results_up = 1;
    host->legacy.pending_dialog = PendingDialog{"Quit?", 0};
    test::RecordingPainter painter;
    EngineMenuHost menu = frame();
    // Most results are dropped on purpose, since the calls themselves are the test. They share one
    // menu object, so an operation that kept the engine would be met by the next one. A new
    // operation of the menu host belongs in this list.
    menu.player_profiles();
    menu.current_player();
    menu.create_player("Ace");
    menu.select_player("Ace");
    menu.create_player("Bo");
    menu.delete_player("Bo");
    menu.take_profiles_changed();
    menu.tutorial_available();
    menu.tank_choices();
    menu.player_tank();
    menu.set_player_tank(1);
    menu.tank_preview(0, {64, 64});
    menu.solo_overview();
    menu.high_scores();
    menu.latest_high_score();
    menu.final_scores();
    menu.vote_maps();
    menu.vote_available();
    menu.mission_list();
    EXPECT_EQ(menu.game_modes().size(), 4u);
    EXPECT_EQ(menu.bot_limit(), 10u);
    EXPECT_EQ(menu.bot_roster().front(), "Hum [Bot]");
    EXPECT_EQ(menu.bot_roster().back(), "Nub [Bot]");
    // The asset folder of the fixture is empty, so there is no picture to give.
    EXPECT_FALSE(menu.mission_preview("crater", {64, 64}));
    menu.replace_bots();
    menu.min_health_packs();
    menu.set_min_health_packs(2);
    menu.loading_status();
    menu.pending_dialog();
    menu.answer_dialog(0);
    menu.apply_options(menu.load_options());
    menu.display_modes();
    menu.desktop_resolution();
    menu.bindable_actions();
    menu.game_data_info();
    menu.mods();
    menu.set_enabled_mods({});
    menu.open_mods_folder();
    menu.newer_version();
    menu.open_release_page();
    menu.open_link("https://korvel.invalid/");
    menu.credits_text();
    // The title holds the version number, so this line has to change along with it.
    EXPECT_EQ(menu.product_title(), "Korvel 0.4.3");
    // The image cannot be loaded from the empty asset folder, yet the check at the end finds its
    // key in the cache: the failed lookup is remembered too.
    EXPECT_FALSE(menu.ui_image(painter, menu::image_key::Life{}));
    menu.play_ui_sound(menu::UiSound::SPExtra);
    menu.server_rows();
    menu.server_rows_version();
    menu.set_browser_source(0);
    menu.master_servers();
    menu.set_master_servers("");
    menu.browser_searching();
    menu.saved_host_game();
    menu.recent_servers();
    menu.take_online_notice();
    EXPECT_TRUE(cache.images.contains(menu::image_key::Life{}));
}

}  // namespace
}  // namespace kr::engine
