/*
 * Checks the typed getters and setters that sit on top of a store of key and value entries, and
 * the helpers that manage lists inside a single setting. A getter reads the stored value, falls
 * back to a default where its kind of reading says so, and limits the result without writing
 * anything back. A setter turns its argument into one canonical text and replaces the entry,
 * matching the key without regard to case. Most tests are tables of cases, each run against a
 * fresh store so that no case sees another's entry. The tables matter because absent, blank and
 * malformed values are treated differently from one group of getters to the next.
 */
#include "shell/setting_keys.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::shell {
namespace {

using Strings = std::vector<std::string>;
using Text = SettingValue::Text;

// A store holding `text` under `key`, or nothing when `text` is null.
Vars store_of(const char* key, const char* text) {
    Vars vars;
    if (text) {
        store_setting(vars, key, Text{text});
    }
    return vars;
}

// The keys come out in stored order and in their stored spelling, so one comparison checks the
// number of entries, their order and their case.
std::vector<std::string> keys_of(const Vars& vars) {
    std::vector<std::string> keys;
    for (const SettingEntry& entry : vars.entries) {
        keys.push_back(entry.key);
    }
    return keys;
}

// Stands for a key that is not stored at all. That differs from an empty text: an absent detail
// level reads as 2, an empty one as 0.
constexpr const char* kAbsent = nullptr;

// --- integer getters ----------------------------------------------------------

struct IntCase {
    const char* key;
    const char* stored;
    // A plain function pointer with one signature, so that getters with different return types can
    // share a table once they are wrapped by as_int.
    std::int64_t (*read)(const Vars&);
    std::int64_t expected;
};

// Wraps a getter given at compile time and widens its result to 64 bits. The wrapper captures
// nothing, so its address fits the pointer in IntCase, and negative as well as large unsigned
// results keep their value.
template <auto Getter>
std::int64_t as_int(const Vars& vars) {
    return static_cast<std::int64_t>(Getter(vars));
}

void check_int_cases(std::span<const IntCase> cases) {
    for (const auto& c : cases) {
        // The stored text is put in quotes in the trace, so that a failure on a text of blanks can
        // be told from one on an absent key.
        SCOPED_TRACE(std::string(c.key) + " = " +
                     (c.stored ? "\"" + std::string(c.stored) + "\"" : "absent"));
        EXPECT_EQ(c.read(store_of(c.key, c.stored)), c.expected);
    }
}

TEST(SettingKeys, ServerPortIsClampedInto1To65535AndBlankReadsTheDefault) {
    const auto port = as_int<get_server_port>;
    // Blank and malformed texts part ways here. A blank one gives the default 28000, but abc reads
    // as 0 and is then raised to 1. Otherwise the leading number counts, so " 28001 players" gives
    // 28001, and a number too large for a double ends at the upper limit.
    const IntCase kCases[] = {
        {"server.port", "0", port, 1},
        {"server.port", "70000", port, 65535},
        {"server.port", "", port, 28000},
        {"server.port", "   ", port, 28000},
        {"server.port", kAbsent, port, 28000},
        {"server.port", "abc", port, 1},  // malformed reads as 0, then clamped
        {"server.port", "8080.9", port, 8080},
        {"server.port", " 28001 players", port, 28001},
        {"server.port", "-5", port, 1},
        {"server.port", "1e9", port, 65535},
        {"server.port", "1e999", port, 65535},
    };
    check_int_cases(kCases);
}

TEST(SettingKeys, NumberReadsAreClampedThenTruncated) {
    const auto minutes = as_int<get_host_minutes>;
    const auto mode = as_int<get_host_mode>;
    const auto players = as_int<get_max_players>;
    // The clamp works on the number with its fraction: 0.5 minutes is raised to 1 first, and 59.9
    // lies within the limit of 60 and is then cut to 59. Absent and empty both give the default.
    const IntCase kCases[] = {
        {"host.minutes", "0", minutes, 1},
        {"host.minutes", "90", minutes, 60},
        {"host.minutes", "0.5", minutes, 1},
        {"host.minutes", "59.9", minutes, 59},
        {"host.minutes", kAbsent, minutes, 15},
        {"host.minutes", "", minutes, 15},
        {"host.mode", kAbsent, mode, 0},
        {"host.mode", "2.7", mode, 2},
        {"host.mode", "5", mode, 3},
        {"host.mode", "-1", mode, 0},
        {"server.max_players", kAbsent, players, 16},
        {"server.max_players", "0", players, 1},
        {"server.max_players", "100", players, 64},
        {"server.max_players", "-1e999", players, 1},
    };
    check_int_cases(kCases);
}

TEST(SettingKeys, FloatReadsAreTruncatedToIntegersThenClamped) {
    const auto detail = as_int<get_detail_level>;
    const auto ssao = as_int<get_ssao>;
    const auto shadows = as_int<get_shadows>;
    const auto tank = as_int<get_player_tank>;
    const auto fps = as_int<get_max_fps>;
    // These getters cut the fraction first, so 1.9 gives 1 and -0.9 gives 0, and clamp afterwards.
    // The frame limit has no range of its own beyond that of a 32-bit integer: -5 passes
    // unchanged, while 1e10 stops at 2147483647.
    const IntCase kCases[] = {
        {"video.detail_level", "1.9", detail, 1},
        {"video.detail_level", "-1", detail, 0},
        {"video.detail_level", "5", detail, 2},
        {"video.detail_level", "", detail, 0},  // blank is 0 for a float read
        {"video.detail_level", kAbsent, detail, 2},
        {"video.detail_level", "-0.9", detail, 0},
        {"graphics.ssao", kAbsent, ssao, 1},
        {"graphics.ssao", "2", ssao, 2},
        {"graphics.ssao", "1e10", ssao, 2},
        {"graphics.shadows", kAbsent, shadows, 1},
        {"graphics.shadows", "0", shadows, 0},
        {"graphics.shadows", "-1e10", shadows, 0},
        {"player.tank", kAbsent, tank, 0},
        {"player.tank", "3.9", tank, 3},
        {"player.tank", "7", tank, 3},
        {"video.max_fps", kAbsent, fps, 0},
        {"video.max_fps", "-5", fps, -5},
        {"video.max_fps", "144.9", fps, 144},
        {"video.max_fps", "1e10", fps, 2147483647},
        {"video.max_fps", "-1e10", fps, -2147483648LL},
        {"video.max_fps", "1e999", fps, 2147483647},
        {"video.max_fps", "", fps, 0},
    };
    check_int_cases(kCases);
}

// --- float getters ------------------------------------------------------------

TEST(SettingKeys, FloatGettersClampIntoTheirRange) {
    struct Case {
        const char* key;
        const char* stored;
        float (*read)(const Vars&);
        float expected;
    };
    // A blank text reads as 0 and is then clamped, which shows where the range does not begin at
    // 0: an empty HUD scale gives 0.5, while an absent one gives the default 0.75. Infinite values
    // end at the nearer limit, and text after the number is ignored.
    const Case kCases[] = {
        {"graphics.bloom", kAbsent, get_bloom, 0.7f},
        {"graphics.bloom", "1.5", get_bloom, 1},
        {"graphics.bloom", "-0.1", get_bloom, 0},
        {"graphics.bloom", "", get_bloom, 0},
        {"graphics.bloom", "0.3", get_bloom, 0.3f},
        {"graphics.normal_strength", kAbsent, get_normal_strength, 0.2f},
        {"graphics.normal_strength", "3", get_normal_strength, 2},
        {"graphics.ao_strength", kAbsent, get_ao_strength, 0.5f},
        {"graphics.ao_strength", "1e999", get_ao_strength, 2},
        {"graphics.dynamic_light_strength", kAbsent, get_dynamic_light_strength, 1},
        {"graphics.dynamic_light_strength", "-1e999", get_dynamic_light_strength, 0},
        {"graphics.hud_scale", kAbsent, get_hud_scale, 0.75f},
        {"graphics.hud_scale", "0.1", get_hud_scale, 0.5f},
        {"graphics.hud_scale", "2", get_hud_scale, 1.5f},
        {"graphics.hud_scale", "", get_hud_scale, 0.5f},
        {"audio.master_volume", kAbsent, get_master_volume, 1},
        {"audio.master_volume", "1.01", get_master_volume, 1},
        {"audio.music_volume", kAbsent, get_music_volume, 0.8f},
        {"audio.music_volume", "0.4 loud", get_music_volume, 0.4f},
        {"audio.sound_volume", kAbsent, get_sound_volume, 1},
        {"audio.sound_volume", "-3", get_sound_volume, 0},
        {"input.mouse_sensitivity", kAbsent, get_mouse_sensitivity, 0.25f},
        {"input.mouse_sensitivity", "9", get_mouse_sensitivity, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.stored ? c.stored : "absent"));
        // Floats are compared exactly. That works because a getter has to return the same nearest
        // float that the compiler picks for the literal, as with 0.3.
        EXPECT_EQ(c.read(store_of(c.key, c.stored)), c.expected);
    }
}

// --- flags --------------------------------------------------------------------

TEST(SettingKeys, FlagGettersUseTheirDefaultsAndReadAnyNonZeroAsOn) {
    struct Case {
        const char* key;
        const char* stored;
        bool (*read)(const Vars&);
        bool expected;
    };
    // The same text can mean different things to different getters. 0.5 turns reverse steering and
    // port mapping on but leaves auto turn off, where only the leading integer counts. The word
    // true works for reverse steering but not for auto turn or random map rotation. Giving a
    // getter another kind of reading would therefore change what existing settings mean.
    const Case kCases[] = {
        {"graphics.glass_jar", kAbsent, get_glass_jar, true},
        {"graphics.glass_jar", "0", get_glass_jar, false},
        {"graphics.hdr", kAbsent, get_hdr, true},
        {"graphics.hdr", "false", get_hdr, false},
        {"graphics.normal_maps", kAbsent, get_normal_maps, true},
        {"graphics.dynamic_lights", kAbsent, get_dynamic_lights, true},
        {"graphics.show_fps", kAbsent, get_show_fps, true},
        {"graphics.show_fps", "", get_show_fps, false},
        {"input.invert_mouse", kAbsent, get_invert_mouse, false},
        {"input.invert_mouse", " True ", get_invert_mouse, true},
        {"input.reverse_steering", kAbsent, get_reverse_steering, false},
        {"input.reverse_steering", "2", get_reverse_steering, true},
        {"input.reverse_steering", " TRUE ", get_reverse_steering, true},
        {"input.reverse_steering", "yes", get_reverse_steering, false},
        {"input.reverse_steering", "0.5", get_reverse_steering, true},
        {"input.reverse_steering", "", get_reverse_steering, false},
        // The leading integer: 0.5 and abc are 0.
        {"input.auto_turn", kAbsent, get_auto_turn, false},
        {"input.auto_turn", "", get_auto_turn, false},
        {"input.auto_turn", "1", get_auto_turn, true},
        {"input.auto_turn", "0.5", get_auto_turn, false},
        {"input.auto_turn", "-2", get_auto_turn, true},
        {"input.auto_turn", "true", get_auto_turn, false},
        // Stored inverted.
        {"video.disable_vertical_sync", kAbsent, get_vsync, true},
        {"video.disable_vertical_sync", "1", get_vsync, false},
        {"video.disable_vertical_sync", "0", get_vsync, true},
        // Absent or empty on, else the leading integer not 0; white space
        // alone has none and is off.
        {"input.aim_mode", kAbsent, get_aim_mode, true},
        {"input.aim_mode", "", get_aim_mode, true},
        {"input.aim_mode", "0", get_aim_mode, false},
        {"input.aim_mode", " ", get_aim_mode, false},
        {"input.aim_mode", " \t\n", get_aim_mode, false},
        {"input.aim_mode", "abc", get_aim_mode, false},
        {"input.aim_mode", "-3", get_aim_mode, true},
        {"input.aim_mode", "2", get_aim_mode, true},
        {"input.aim_mode", "+0", get_aim_mode, false},
        {"input.aim_mode", "  7x", get_aim_mode, true},
        {"input.aim_mode", "0.9", get_aim_mode, false},
        {"input.aim_mode", "-", get_aim_mode, false},
        {"input.aim_mode", "\v\f\r1", get_aim_mode, true},
        {"input.aim_mode", "99999999999999999999", get_aim_mode, true},
        // Number reads: blank gives the default, anything else not 0 is on.
        {"net.port_mapping", kAbsent, get_port_mapping, true},
        {"net.port_mapping", "", get_port_mapping, true},
        {"net.port_mapping", "0", get_port_mapping, false},
        {"net.port_mapping", "off", get_port_mapping, false},
        {"net.port_mapping", "0.5", get_port_mapping, true},
        {"server.map_rotation_random", kAbsent, get_server_map_rotation_random, false},
        {"server.map_rotation_random", "2", get_server_map_rotation_random, true},
        {"server.map_rotation_random", "true", get_server_map_rotation_random, false},
        // Off only for the word never.
        {"server.display_on_master", kAbsent, get_display_on_master, true},
        {"server.display_on_master", "  NEVER  ", get_display_on_master, false},
        {"server.display_on_master", "Never", get_display_on_master, false},
        {"server.display_on_master", "0", get_display_on_master, true},
        {"server.display_on_master", "nevermore", get_display_on_master, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.stored ? c.stored : "absent"));
        EXPECT_EQ(c.read(store_of(c.key, c.stored)), c.expected);
    }
}

// --- text getters -------------------------------------------------------------

TEST(SettingKeys, TextGettersReadAbsentKeysAsEmpty) {
    struct Case {
        const char* key;
        std::string (*read)(const Vars&);
        // The result for a text with a blank on each side. Names, team and password keep their
        // blanks; the master server list is the one trimmed on reading.
        const char* read_of_padded;
    };
    const Case kCases[] = {
        {"player.name", get_player_name, " Tx "},
        {"player.team", get_player_team, " Tx "},
        {"server.name", get_server_name, " Tx "},
        {"server.password", get_server_password, " Tx "},
        {"net.master_server", get_master_server, "Tx"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.read(Vars{}), "");
        EXPECT_EQ(c.read(store_of(c.key, " Tx ")), c.read_of_padded);
    }
}

// --- setters ------------------------------------------------------------------

TEST(SettingKeys, SettersStoreTheCanonicalText) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this pointer type, which lets setters with different
        // argument types share one table.
        void (*write)(Vars&);
        const char* key;
        const char* text;
    };
    // Some setters clamp and others store what they are given. Detail level 7 is stored as 2 and
    // bloom 1.5 as 1, but 90 host minutes and 100 players are written unchanged and limited when
    // read, so 90 minutes reads back as 60. Floats are written with at most six significant
    // digits, as 1/3 shows, and the vertical sync flag is stored inverted.
    const Case kCases[] = {
        {"team", [](Vars& v) { set_player_team(v, "Red"); }, "player.team", "Red"},
        {"vsync on", [](Vars& v) { set_vsync(v, true); }, "video.disable_vertical_sync", "0"},
        {"vsync off", [](Vars& v) { set_vsync(v, false); }, "video.disable_vertical_sync", "1"},
        {"detail 1", [](Vars& v) { set_detail_level(v, 1); }, "video.detail_level", "1"},
        {"detail 7", [](Vars& v) { set_detail_level(v, 7); }, "video.detail_level", "2"},
        {"ssao 255", [](Vars& v) { set_ssao(v, 255); }, "graphics.ssao", "2"},
        {"shadows 0", [](Vars& v) { set_shadows(v, 0); }, "graphics.shadows", "0"},
        {"max fps -5", [](Vars& v) { set_max_fps(v, -5); }, "video.max_fps", "-5"},
        {"glass jar", [](Vars& v) { set_glass_jar(v, false); }, "graphics.glass_jar", "0"},
        {"hdr", [](Vars& v) { set_hdr(v, true); }, "graphics.hdr", "1"},
        {"normal maps", [](Vars& v) { set_normal_maps(v, true); }, "graphics.normal_maps", "1"},
        {"dynamic lights", [](Vars& v) { set_dynamic_lights(v, false); }, "graphics.dynamic_lights",
         "0"},
        {"show fps", [](Vars& v) { set_show_fps(v, false); }, "graphics.show_fps", "0"},
        {"bloom 0.25", [](Vars& v) { set_bloom(v, 0.25f); }, "graphics.bloom", "0.25"},
        {"bloom 1.5", [](Vars& v) { set_bloom(v, 1.5f); }, "graphics.bloom", "1"},
        {"bloom -1", [](Vars& v) { set_bloom(v, -1); }, "graphics.bloom", "0"},
        {"normal strength 0.2", [](Vars& v) { set_normal_strength(v, 0.2f); },
         "graphics.normal_strength", "0.2"},
        {"ao strength 5", [](Vars& v) { set_ao_strength(v, 5); }, "graphics.ao_strength", "2"},
        {"light strength 1/3", [](Vars& v) { set_dynamic_light_strength(v, 1.0f / 3); },
         "graphics.dynamic_light_strength", "0.333333"},
        {"hud scale 0.1", [](Vars& v) { set_hud_scale(v, 0.1f); }, "graphics.hud_scale", "0.5"},
        {"hud scale 9", [](Vars& v) { set_hud_scale(v, 9); }, "graphics.hud_scale", "1.5"},
        {"master volume", [](Vars& v) { set_master_volume(v, 2); }, "audio.master_volume", "1"},
        {"music volume", [](Vars& v) { set_music_volume(v, 0.8f); }, "audio.music_volume", "0.8"},
        {"sound volume", [](Vars& v) { set_sound_volume(v, -2); }, "audio.sound_volume", "0"},
        {"mouse sensitivity", [](Vars& v) { set_mouse_sensitivity(v, 0.001f); },
         "input.mouse_sensitivity", "0.001"},
        {"invert mouse", [](Vars& v) { set_invert_mouse(v, true); }, "input.invert_mouse", "1"},
        {"reverse steering", [](Vars& v) { set_reverse_steering(v, false); },
         "input.reverse_steering", "0"},
        {"aim mode", [](Vars& v) { set_aim_mode(v, true); }, "input.aim_mode", "1"},
        {"host mission", [](Vars& v) { set_host_mission(v, "missions/a.ron"); }, "host.mission",
         "missions/a.ron"},
        {"host mode", [](Vars& v) { set_host_mode(v, 4000000000u); }, "host.mode", "4000000000"},
        {"host minutes", [](Vars& v) { set_host_minutes(v, 90); }, "host.minutes", "90"},
        {"master server", [](Vars& v) { set_master_server(v, "  a:1, b \t"); }, "net.master_server",
         "a:1, b"},
        {"port mapping", [](Vars& v) { set_port_mapping(v, false); }, "net.port_mapping", "0"},
        {"server name", [](Vars& v) { set_server_name(v, " Arena "); }, "server.name", " Arena "},
        {"server port", [](Vars& v) { set_server_port(v, 65535); }, "server.port", "65535"},
        {"max players", [](Vars& v) { set_max_players(v, 100); }, "server.max_players", "100"},
        {"password", [](Vars& v) { set_server_password(v, "s3cret"); }, "server.password",
         "s3cret"},
        {"display on", [](Vars& v) { set_display_on_master(v, true); }, "server.display_on_master",
         "Always"},
        {"display off", [](Vars& v) { set_display_on_master(v, false); },
         "server.display_on_master", "Never"},
        {"random on", [](Vars& v) { set_server_map_rotation_random(v, true); },
         "server.map_rotation_random", "1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Vars vars;
        c.write(vars);
        // One entry is expected, so a setter that also touched a second key would fail here. The
        // comparison below requires a text value even for numbers and flags.
        ASSERT_EQ(vars.entries.size(), 1u);
        EXPECT_EQ(vars.entries[0].key, c.key);
        EXPECT_EQ(vars.entries[0].value, SettingValue(Text{c.text}));
    }
}

TEST(SettingKeys, SettersKeepTheSpellingOfAKeyAlreadyStored) {
    Vars vars;
    store_setting(vars, "Server.Port", SettingValue::Int{1});
    // The existing entry is found although its key is spelled in another case. Its value changes
    // from the integer 1 to the text 28001, but the key keeps its capitals and no second entry is
    // added.
    set_server_port(vars, 28001);
    ASSERT_EQ(vars.entries.size(), 1u);
    EXPECT_EQ(vars.entries[0].key, "Server.Port");
    EXPECT_EQ(vars.entries[0].value, SettingValue(Text{"28001"}));
    EXPECT_EQ(get_server_port(vars), 28001);
}

TEST(SettingKeys, OutOfRangeValuesAreClampedOnReadButNeverRewritten) {
    Vars vars = store_of("server.port", "70000");
    EXPECT_EQ(get_server_port(vars), 65535);
    // The raw text is still 70000 after the getter returned 65535. Reading has no side effect, so
    // the player's own value survives until a setter replaces it.
    EXPECT_EQ(get_setting_string(vars, "server.port"), "70000");
}

// --- window mode ----------------------------------------------------------------

TEST(SettingKeys, WindowModeComesFromTheFullScreenFlagAndTheModeText) {
    struct Case {
        const char* full_screen;
        const char* window_mode;
        WindowMode mode;
    };
    // The full-screen flag decides first: when it is off the result is windowed, whatever the mode
    // text says. When it is on or absent, the mode text matters only if it is the word borderless,
    // in any case but without blanks around it. Everything else, even the word windowed, gives
    // full screen.
    const Case kCases[] = {
        {kAbsent, kAbsent, WindowMode::Fullscreen},
        {"0", kAbsent, WindowMode::Windowed},
        {"0", "borderless", WindowMode::Windowed},
        {kAbsent, "BORDERLESS", WindowMode::Borderless},
        {"1", "Borderless", WindowMode::Borderless},
        {"true", "borderless", WindowMode::Borderless},
        {"1", " borderless", WindowMode::Fullscreen},
        {"0", " borderless", WindowMode::Windowed},
        {"1", "borderless ", WindowMode::Fullscreen},
        {"1", "windowed", WindowMode::Fullscreen},
        {"0", "fullscreen", WindowMode::Windowed},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.full_screen ? c.full_screen : "absent") + " / " +
                     (c.window_mode ? c.window_mode : "absent"));
        Vars vars;
        if (c.full_screen) {
            store_setting(vars, "video.full_screen", Text{c.full_screen});
        }
        if (c.window_mode) {
            store_setting(vars, "video.window_mode", Text{c.window_mode});
        }
        EXPECT_EQ(get_window_mode(vars), c.mode);
    }
}

TEST(SettingKeys, SetWindowModeStoresTheFlagFirstThenTheModeText) {
    struct Case {
        WindowMode mode;
        const char* full_screen;
        const char* window_mode;
    };
    const Case kCases[] = {
        {WindowMode::Windowed, "0", "windowed"},
        {WindowMode::Fullscreen, "1", "fullscreen"},
        {WindowMode::Borderless, "1", "borderless"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.window_mode);
        Vars vars;
        set_window_mode(vars, c.mode);
        // The order of the two entries is checked along with their presence. Both are needed:
        // borderless and full screen store the same flag and differ only in the mode text.
        EXPECT_EQ(keys_of(vars), (Strings{"video.full_screen", "video.window_mode"}));
        EXPECT_EQ(vars.entries[0].value, SettingValue(Text{c.full_screen}));
        EXPECT_EQ(vars.entries[1].value, SettingValue(Text{c.window_mode}));
        // Reading back closes the circle, since the pair of texts written must lead the getter to
        // the same mode.
        EXPECT_EQ(get_window_mode(vars), c.mode);
    }
}

// --- simulation resolution ----------------------------------------------------

TEST(SettingKeys, SimResolutionTakesTheFirstTwoNumbersOr800By600) {
    struct Case {
        const char* stored;
        SimResolution resolution;
    };
    // The text is split at white space and pieces that are not 32-bit numbers are passed over. So
    // "1280 x 720" works, and in the case starting with 4294967296, which is one too large, the
    // next two numbers are taken. "1024x768" is a single unreadable piece. With fewer than two
    // numbers both values fall back, so a lone 1280 is not combined with the default height.
    const Case kCases[] = {
        {kAbsent, {800, 600}},
        {"1024 768 32", {1024, 768}},
        {"  1280\t720 ", {1280, 720}},
        {"1280 x 720", {1280, 720}},
        {"1280", {800, 600}},
        {"1024x768", {800, 600}},
        {"4294967296 720 32", {720, 32}},
        {"", {800, 600}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        EXPECT_EQ(get_sim_resolution(store_of("video.sim_resolution", c.stored)), c.resolution);
    }
}

TEST(SettingKeys, SetSimResolutionWritesBothResolutionKeys) {
    Vars vars;
    set_sim_resolution(vars, 1024, 768);
    // One call writes the same text under two keys. The getter reads the first of them and ignores
    // the third number, 32, that the setter adds.
    EXPECT_EQ(keys_of(vars), (Strings{"video.sim_resolution", "video.shell_resolution"}));
    EXPECT_EQ(vars.entries[0].value, SettingValue(Text{"1024 768 32"}));
    EXPECT_EQ(vars.entries[1].value, SettingValue(Text{"1024 768 32"}));
    EXPECT_EQ(get_sim_resolution(vars), (SimResolution{1024, 768}));
}

// --- host mission -------------------------------------------------------------

TEST(SettingKeys, HostMissionInTheEarlierGamesFormReadsAsTheAssetPath) {
    struct Case {
        const char* stored;
        const char* mission;
        // Whether a mission counts as set is decided separately from the text returned: a text of
        // blanks comes back unchanged but counts as none.
        bool has;
    };
    // A path in the earlier form loses everything before the missions folder, has its backslashes
    // turned round, is put in lower case and changes its ending from .mis to .ron. A bare word
    // such as Desert is not such a path and keeps its capital.
    const Case kCases[] = {
        {"~/data/missions/Desert.mis", "missions/desert.ron", true},
        {".\\game\\data\\missions\\KR1_1.MIS", "missions/kr1_1.ron", true},
        {"missions/desert.ron", "missions/desert.ron", true},
        {"Desert", "Desert", true},
        {kAbsent, "", false},
        {"", "", false},
        {" \t ", " \t ", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        const Vars vars = store_of("host.mission", c.stored);
        EXPECT_EQ(get_host_mission(vars), c.mission);
        EXPECT_EQ(has_host_mission(vars), c.has);
    }
}

// --- recent servers -----------------------------------------------------------

TEST(SettingKeys, RecentServersAreTrimmedTabPiecesWithoutEmptyOnes) {
    EXPECT_EQ(get_recent_servers(Vars{}), Strings{});
    // The list is split at tabs and each piece is trimmed. Pieces that are empty afterwards are
    // dropped, so leading, doubled and trailing tabs add no entries.
    EXPECT_EQ(get_recent_servers(store_of("net.recent_servers", "\t a:1 \t\tb:2\t \t")),
              (Strings{"a:1", "b:2"}));
}

TEST(SettingKeys, AddRecentServerPutsTheTrimmedAddressFirst) {
    Vars vars;
    add_recent_server(vars, "  10.0.0.1:28000 ");
    add_recent_server(vars, "host.example:28000");
    EXPECT_EQ(keys_of(vars), Strings{"net.recent_servers"});
    // The address added last stands first. The blanks around the first address were removed before
    // storing, so they cannot get in the way of later comparisons.
    EXPECT_EQ(vars.entries[0].value, SettingValue(Text{"host.example:28000\t10.0.0.1:28000"}));
}

TEST(SettingKeys, AddRecentServerWithABlankAddressChangesNothing) {
    // The last text ends in the two UTF-8 bytes of a no-break space, which must count as blank
    // too. A trim limited to ASCII would store it as an address.
    for (const char* blank : {"", "   ", "\t\xC2\xA0"}) {
        SCOPED_TRACE(blank);
        Vars empty;
        add_recent_server(empty, blank);
        EXPECT_TRUE(empty.entries.empty());

        // The list is left untidy on purpose. It must come back byte for byte, which shows that a
        // blank address ends the call before the list is read, cleaned and written again.
        Vars vars = store_of("net.recent_servers", " a \t\tb");
        const Vars before = vars;
        add_recent_server(vars, blank);
        EXPECT_EQ(vars, before);
    }
}

TEST(SettingKeys, AddRecentServerKeepsTheEightNewest) {
    Vars vars;
    // Nine addresses go in and eight stay. Each is put in front and the list is cut at its end, so
    // s1, the oldest, is the one lost.
    for (int i = 1; i <= 9; ++i) {
        add_recent_server(vars, "s" + std::to_string(i));
    }
    EXPECT_EQ(get_recent_servers(vars), (Strings{"s9", "s8", "s7", "s6", "s5", "s4", "s3", "s2"}));
}

TEST(SettingKeys, AddRecentServerMovesAnAddressInAnotherCaseToTheFrontInItsNewSpelling) {
    Vars vars = store_of("Net.Recent_Servers", "a\tHOST:1\tb\thost:1");
    add_recent_server(vars, "Host:1");
    ASSERT_EQ(vars.entries.size(), 1u);
    EXPECT_EQ(vars.entries[0].key, "Net.Recent_Servers");
    // Both older spellings of the address are removed, not just the first, and the new spelling
    // goes to the front. The others keep their order. The key is matched without regard to case as
    // well, but keeps its old spelling.
    EXPECT_EQ(vars.entries[0].value, SettingValue(Text{"Host:1\ta\tb"}));
}

// --- master servers -----------------------------------------------------------

TEST(SettingKeys, NormalizeMasterAddressGivesTheComparisonForm) {
    struct Case {
        const char* address;
        const char* form;
    };
    // The address is trimmed and lowered, then loses one leading "ip:" and one trailing ":28100".
    // Each is taken off once, so "ip:ip:a" gives "ip:a" and a doubled port leaves one behind.
    // Another port stays, since it names a different server. The result is for comparing; the
    // stored text keeps its own form.
    const Case kCases[] = {
        {"master.korvel.net", "master.korvel.net"},
        {"  Master.Korvel.NET\t", "master.korvel.net"},
        {"ip:master.korvel.net", "master.korvel.net"},
        {"IP:master.korvel.net:28100", "master.korvel.net"},
        {"master.korvel.net:28100", "master.korvel.net"},
        {"master.korvel.net:28101", "master.korvel.net:28101"},
        {"ip:ip:a", "ip:a"},
        {"a:28100:28100", "a:28100"},
        {":28100", ""},
        {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(normalize_master_address(c.address), c.form);
    }
}

TEST(SettingKeys, AddDefaultMastersOffersEachDefaultOnce) {
    // The expected texts in these tests are written for a single default. If the list of defaults
    // grows, this check fails first and points to the reason.
    ASSERT_EQ(kDefaultMasterServers.size(), 1u);
    const std::string kDefault(kDefaultMasterServers[0]);

    Vars vars;
    add_default_masters(vars);
    // The first call writes two entries: the server list itself and a record of the defaults
    // already offered. The record is what later calls consult.
    EXPECT_EQ(keys_of(vars), (Strings{"net.master_server", "net.default_masters_added"}));
    EXPECT_EQ(get_setting_string(vars, "net.master_server"), kDefault);
    EXPECT_EQ(get_setting_string(vars, "net.default_masters_added"), kDefault);

    const Vars after_first = vars;
    add_default_masters(vars);
    // The default is in the record now, so a second call leaves the whole store unchanged and does
    // not list the server twice.
    EXPECT_EQ(vars, after_first);

    // The player removes it; it stays removed.
    set_master_server(vars, "my.master:28100");
    const Vars removed = vars;
    add_default_masters(vars);
    // The server list no longer holds the default, but the record still does, and the record
    // decides. Looking at the list alone would bring the server back on each call.
    EXPECT_EQ(vars, removed);
}

TEST(SettingKeys, AddDefaultMastersOnlyRecordsADefaultAlreadyListed) {
    struct Case {
        const char* master;
        const char* master_after;
    };
    // Listed addresses are compared in their normalised form, so another case, an "ip:" prefix or
    // the port 28100 counts as already present. The player's spelling and inner spacing stay, and
    // just the outer blanks go. Port 28101 makes a different address, so the default is added
    // after it.
    const Case kCases[] = {
        {"MASTER.Korvel.net", "MASTER.Korvel.net"},
        {"ip:master.korvel.net", "ip:master.korvel.net"},
        {"other:1, master.korvel.net:28100", "other:1, master.korvel.net:28100"},
        {"  other:1 ,  master.korvel.net ", "other:1 ,  master.korvel.net"},
        // Not listed: appended after a comma and a blank.
        {"other:1", "other:1, master.korvel.net"},
        {" other:1 ", "other:1, master.korvel.net"},
        {"master.korvel.net:28101", "master.korvel.net:28101, master.korvel.net"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.master);
        Vars vars = store_of("net.master_server", c.master);
        add_default_masters(vars);
        EXPECT_EQ(get_setting_string(vars, "net.master_server"), c.master_after);
        // The default is recorded in each case, including those where it was already listed. If
        // the player removes it later, it will then not be added again.
        EXPECT_EQ(get_setting_string(vars, "net.default_masters_added"), "master.korvel.net");
    }
}

TEST(SettingKeys, AddDefaultMastersAppendsToTheRecordOfOfferedDefaults) {
    Vars vars;
    store_setting(vars, "net.default_masters_added", Text{"old.master"});
    add_default_masters(vars);
    // The record is extended, not replaced, so a default offered earlier remains known even when
    // it is not among the present ones.
    EXPECT_EQ(get_setting_string(vars, "net.default_masters_added"),
              "old.master, master.korvel.net");
    EXPECT_EQ(get_setting_string(vars, "net.master_server"), "master.korvel.net");

    // Recorded in another spelling counts as offered.
    Vars offered;
    store_setting(offered, "net.default_masters_added", Text{"x, IP:Master.Korvel.Net:28100"});
    const Vars before = offered;
    add_default_masters(offered);
    // The recorded form differs in case, prefix and port but normalises to the same address. The
    // store stays as it was, without even an empty server list being created.
    EXPECT_EQ(offered, before);
}

// --- small composites ---------------------------------------------------------

TEST(SettingKeys, ChannelVolumeKeys) {
    struct Case {
        std::uint32_t channel;
        const char* key;
    };
    // Channels 2 and 4 share their keys with the sound and music volume settings, so changing
    // either way affects the same entry. Any other number is appended to a common prefix, and the
    // largest shows that it is written as unsigned.
    const Case kCases[] = {
        {2, "audio.sound_volume"},
        {4, "audio.music_volume"},
        {0, "audio.channel_volume.0"},
        {3, "audio.channel_volume.3"},
        {4294967295u, "audio.channel_volume.4294967295"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(channel_volume_key(c.channel), c.key);
    }
}

TEST(SettingKeys, MapRotationIsSplitAtBlanksAndCommasAndStoredWithTabs) {
    EXPECT_EQ(get_server_map_rotation(Vars{}), Strings{});
    EXPECT_EQ(get_server_map_rotation(store_of("server.map_rotation", "a, b,,c")),
              (Strings{"a", "b", "c"}));
    // A text made of nothing but separators gives an empty list, not a list of empty names.
    EXPECT_EQ(get_server_map_rotation(store_of("server.map_rotation", " ,\t, ")), Strings{});

    Vars vars;
    const Strings missions = {"desert", "kr1_1", "island"};
    set_server_map_rotation(vars, missions);
    // Names are joined with tabs, which the reader accepts as a separator along with blanks and
    // commas. A name containing one of these would be split on reading, so the round trip depends
    // on names without them.
    EXPECT_EQ(vars.entries.at(0).value, SettingValue(Text{"desert\tkr1_1\tisland"}));
    EXPECT_EQ(get_server_map_rotation(vars), missions);

    set_server_map_rotation(vars, {});
    // An empty rotation empties the text but leaves the entry in the store.
    EXPECT_EQ(vars.entries.at(0).value, SettingValue(Text{""}));
}

TEST(SettingKeys, ParseTankClassName) {
    struct Case {
        const char* name;
        MedalClass medal;
        WeightClass weight;
    };
    // The medal word counts at the start of the name, so "HeavyLightGold" falls back to bronze.
    // The weight word may stand anywhere, and light wins over heavy in whichever order they
    // appear. Case is ignored, and a name with no known word gives bronze and medium.
    const Case kCases[] = {
        {"GoldHeavyTank", MedalClass::Gold, WeightClass::Heavy},
        {"SilverLightTank", MedalClass::Silver, WeightClass::Light},
        {"BronzeMediumTank", MedalClass::Bronze, WeightClass::Medium},
        {"GOLDLIGHTHEAVY", MedalClass::Gold, WeightClass::Light},
        {"HeavyLightGold", MedalClass::Bronze, WeightClass::Light},
        {"silverTank", MedalClass::Silver, WeightClass::Medium},
        {"", MedalClass::Bronze, WeightClass::Medium},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_tank_class_name(c.name), (TankClass{c.medal, c.weight}));
    }
}

TEST(SettingKeys, FirstRunValuesAreTheseTextsInThisOrder) {
    // The list is compared by position, so a change in order fails as well as a change in text.
    // The values are texts, also where they hold numbers, just as the setters write them.
    const std::vector<std::pair<std::string, std::string>> kExpected = {
        {"player.name", "Bait"},
        {"player.tank", "0"},
        {"input.link_mouse_sensitivity", "0.5"},
        {"input.mouse_sensitivity", "0.25"},
        {"input.mouse_scale", "0.25"},
        {"input.reverse_steering", "0"},
        {"input.aim_mode", "1"},
        {"video.disable_vertical_sync", "0"},
        {"video.sim_resolution", "800 600 32"},
        {"video.shell_resolution", "800 600 32"},
        {"video.full_screen", "1"},
        {"video.detail_level", "2"},
        {"audio.sound_volume", "1"},
        {"audio.music_volume", "0.8"},
    };
    const Vars vars = first_run_values();
    // The sizes must match before the loop starts, because it uses the expected length to index
    // the stored entries.
    ASSERT_EQ(vars.entries.size(), kExpected.size());
    for (std::size_t i = 0; i < kExpected.size(); ++i) {
        SCOPED_TRACE(kExpected[i].first);
        EXPECT_EQ(vars.entries[i].key, kExpected[i].first);
        EXPECT_EQ(vars.entries[i].value, SettingValue(Text{kExpected[i].second}));
    }
    // Keys it does not hold read as the built-in defaults.
    EXPECT_FLOAT_EQ(get_bloom(vars), 0.7f);
    // The first-run values hold the full-screen flag but no mode text, and that combination reads
    // as full screen.
    EXPECT_EQ(get_window_mode(vars), WindowMode::Fullscreen);
}

TEST(SettingKeys, SettingsBatchStoresEachKindWithTheKeyAsGiven) {
    Vars vars;
    store_setting(vars, "Video.Max_FPS", Text{"30"});
    // Each entry carries an integer, a float and a text, and its kind picks the one to store. The
    // first takes 60 and ignores both 9.5 and its text. A kind that is none of the known ones,
    // here -4, is stored as text. The last entry repeats the key of the first to show that entries
    // are applied in order.
    const SettingsBatchEntry kEntries[] = {
        {kBatchKindInt, {60, 9.5f}, "video.max_fps", "ignored"},
        {kBatchKindFloat, {7, 0.25f}, "Graphics.Bloom", "ignored"},
        {kBatchKindText, {1, 1}, "Server.Name", "Arena"},
        {-4, {1, 1}, "server.password", "pw"},
        {kBatchKindInt, {-2, 0}, "video.max_fps", ""},
    };
    set_settings_batch(vars, kEntries);

    // Four keys remain from five entries and one earlier value. The frame limit keeps the spelling
    // it was first stored under, while new keys take the spelling given in the batch.
    EXPECT_EQ(keys_of(vars),
              (Strings{"Video.Max_FPS", "Graphics.Bloom", "Server.Name", "server.password"}));
    // The later -2 has replaced the 60. It is stored as an integer, not as text: the batch keeps
    // the kind of each value, whereas the typed setters write text.
    EXPECT_EQ(vars.entries[0].value, SettingValue(SettingValue::Int{-2}));
    EXPECT_EQ(vars.entries[1].value, SettingValue(SettingValue::Float{0.25f}));
    EXPECT_EQ(vars.entries[2].value, SettingValue(Text{"Arena"}));
    EXPECT_EQ(vars.entries[3].value, SettingValue(Text{"pw"}));
}

TEST(SettingKeys, LongTextsFromOutsideKeepTheirFirstCharactersWithALineEach) {
    struct Case {
        const char* key;
        std::string text;
        std::string kept;
        // Null means that the text is within its limit, or has none, and that no line is expected.
        const char* line;
    };
    // Eight characters of two bytes each, so 16 bytes. Three of these are 24 characters and are
    // cut to 16, which is 32 bytes. A limit counted in bytes would already cut after the first
    // eight characters and fail the case with two of them.
    const std::string umlauts = "\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc";
    // Nine broken bytes are nine characters, as the typed check counts them.
    const std::string broken(9, '\xff');
    // The limits are 24 characters for the server name and 16 for the password and the player
    // name, and a text exactly at its limit passes without a line. The broken bytes are kept as
    // they are: of 18, the first 9 and then 7 more remain. The message repeats the key as it is
    // stored.
    const Case kCases[] = {
        {"Server.Name", std::string(30, 'n'), std::string(24, 'n'),
         "Server.Name: 30 characters cut to 24 (at most 24)"},
        {"server.name", std::string(24, 'n'), std::string(24, 'n'), nullptr},
        {"server.password", "0123456789abcdefXY", "0123456789abcdef",
         "server.password: 18 characters cut to 16 (at most 16)"},
        {"player.name", umlauts + umlauts + umlauts, umlauts + umlauts,
         "player.name: 24 characters cut to 16 (at most 16)"},
        {"player.name", umlauts + umlauts, umlauts + umlauts, nullptr},
        {"player.name", broken + broken, broken + broken.substr(0, 7),
         "player.name: 18 characters cut to 16 (at most 16)"},
        {"server.motd", std::string(400, 'm'), std::string(400, 'm'), nullptr},
    };
    for (const Case& c : kCases) {
        // The inner brackets are needed: they make a string out of the colon and the text first,
        // because two plain character pointers cannot be added. The text is shortened so that the
        // case with 400 characters stays readable.
        SCOPED_TRACE(c.key + (": " + c.text.substr(0, 40)));
        Vars vars;
        // A second entry comes first so that the check covers the neighbours too: it must keep its
        // place and the text under test must still be found at index 1.
        store_setting(vars, "server.port", Text{"28000"});
        store_setting(vars, c.key, Text{c.text});
        // The texts are cut inside the store, and the returned lines report what was done, one for
        // each text that was shortened.
        const std::vector<std::string> lines = cut_long_setting_texts(vars);
        EXPECT_EQ(lines, c.line ? Strings{c.line} : Strings{});
        EXPECT_EQ(keys_of(vars), (Strings{"server.port", c.key}));
        EXPECT_EQ(vars.entries[1].value, SettingValue(Text{c.kept}));
    }
    // A number where a text belongs is no text to cut.
    Vars numbers;
    store_setting(numbers, "server.name", SettingValue::Int{123456789});
    EXPECT_TRUE(cut_long_setting_texts(numbers).empty());
}

}  // namespace
}  // namespace kr::shell
