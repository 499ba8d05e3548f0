/*
 * Gives typed reads and writes of the game's settings, which live as keyed values in a Vars the
 * caller passes in. A table of constant rows holds the key, default and range of the typed
 * settings; the read_key and write_key overloads convert and clamp by the kind of row, and most
 * getters and setters only pass their row to them. Reads are held to the range because a stored
 * value may lie outside it. Settings with rules of their own, such as server lists, resolutions
 * and window mode, are parsed and joined here by hand. The last functions work on keys by name:
 * first-run values, batch writes, range and length lookups, and the cutting of overlong texts.
 */
#include "shell/setting_keys.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <variant>

#include "assets/layout.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/ports.h"
#include "platform/utf8.h"
#include "ron/reader.h"
#include "shell/setting_text.h"

namespace kr::shell {

namespace {

// --- The key table. Each typed key stands here once, with the default a
// read gives for it and the range its reads (and, where the setter clamps,
// its writes) are held to; its getter and setter both take the same row.

// A float read, clamped; written clamped the same way.
struct FloatKey {
    std::string_view key;
    // Used when the setting gives no value; it passes through the same clamp, so it should lie
    // within lo and hi.
    float fallback;
    float lo;
    float hi;
};

// A float read truncated toward zero into an integer, then clamped; written
// in decimal, clamped the same way.
struct WholeKey {
    std::string_view key;
    float fallback;
    // std::clamp needs lo to be no greater than hi, in this row type and in CountKey.
    std::int32_t lo;
    std::int32_t hi;
};

// A number read, clamped as a double and truncated; written in decimal as
// given, so an out-of-range value stays stored and only reads are held.
struct CountKey {
    std::string_view key;
    double fallback;
    double lo;
    double hi;
};

// A flag read; `number_only` keys are on for a non-zero leading number alone,
// not for the word true. Written as "1" or "0".
struct FlagKey {
    std::string_view key;
    bool fallback;
    bool number_only = false;
};

// With these two as its bounds a WholeKey is clamped to the whole int32 range, which changes
// nothing.
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

constexpr WholeKey kPlayerTank{"player.tank", 0, 0, 3};
constexpr FlagKey kFullScreen{"video.full_screen", true};
constexpr FlagKey kDisableVsync{"video.disable_vertical_sync", false};
constexpr WholeKey kDetailLevel{"video.detail_level", 2, 0, 2};
// Unclamped: 0 follows the monitor, a negative value means no cap.
constexpr WholeKey kMaxFps{"video.max_fps", 0, kIntMin, kIntMax};
constexpr FlagKey kGlassJar{"graphics.glass_jar", true};
constexpr FlagKey kHdr{"graphics.hdr", true};
constexpr FloatKey kBloom{"graphics.bloom", 0.7f, 0, 1};
constexpr FlagKey kNormalMaps{"graphics.normal_maps", true};
constexpr FloatKey kNormalStrength{"graphics.normal_strength", 0.2f, 0, 2};
constexpr WholeKey kSsao{"graphics.ssao", 1, 0, 2};
constexpr FloatKey kAoStrength{"graphics.ao_strength", 0.5f, 0, 2};
constexpr WholeKey kShadows{"graphics.shadows", 1, 0, 2};
constexpr FlagKey kDynamicLights{"graphics.dynamic_lights", true};
constexpr FloatKey kDynamicLightStrength{"graphics.dynamic_light_strength", 1, 0, 2};
constexpr FlagKey kShowFps{"graphics.show_fps", true};
constexpr FloatKey kHudScale{"graphics.hud_scale", 0.75f, 0.5f, 1.5f};
constexpr FloatKey kMasterVolume{"audio.master_volume", 1, 0, 1};
constexpr FloatKey kMusicVolume{"audio.music_volume", 0.8f, 0, 1};
constexpr FloatKey kSoundVolume{"audio.sound_volume", 1, 0, 1};
constexpr FloatKey kMouseSensitivity{"input.mouse_sensitivity", 0.25f, 0, 1};
constexpr FlagKey kInvertMouse{"input.invert_mouse", false};
constexpr FlagKey kReverseSteering{"input.reverse_steering", false};
constexpr std::string_view kAimMode = "input.aim_mode";
// Shares its key with kAimMode, so get_aim_mode and get_aim_mode_option read the same stored
// setting by different rules.
constexpr WholeKey kAimModeOption{kAimMode, 1, kIntMin, kIntMax};
constexpr std::string_view kAutoTurn = "input.auto_turn";
constexpr CountKey kHostMode{"host.mode", 0, 0, 3};
constexpr CountKey kHostMinutes{"host.minutes", 15, 1, 60};
// The second true is number_only: the flag is on when absent, but a stored text is judged by its
// number.
constexpr FlagKey kPortMapping{"net.port_mapping", true, true};
constexpr CountKey kServerPort{"server.port", platform::kDefaultGamePort, 1, 65535};
// A settings row, not the roster's limit of six profiles. shell/roster.h declares the same name in
// kr::shell, so including it here would make the uses outside this unnamed namespace ambiguous.
constexpr CountKey kMaxPlayers{"server.max_players", 16, 1, 64};
// Read by the server's bot roster, which ends at kMaxServerBots.
constexpr CountKey kMaxBots{"server.max_bots", 0, 0, kMaxServerBots};
constexpr FlagKey kMapRotationRandom{"server.map_rotation_random", false, true};

// Keys read and written as text, with no default but the empty text.
constexpr std::string_view kPlayerName = "player.name";
constexpr std::string_view kPlayerTeam = "player.team";
constexpr std::string_view kSimResolution = "video.sim_resolution";
constexpr std::string_view kShellResolution = "video.shell_resolution";
constexpr std::string_view kWindowMode = "video.window_mode";
constexpr std::string_view kHostMission = "host.mission";
constexpr std::string_view kMasterServer = "net.master_server";
constexpr std::string_view kRecentServers = "net.recent_servers";
constexpr std::string_view kDefaultMastersAdded = "net.default_masters_added";
constexpr std::string_view kServerName = "server.name";
constexpr std::string_view kServerPassword = "server.password";
constexpr std::string_view kDisplayOnMaster = "server.display_on_master";
constexpr std::string_view kMapRotation = "server.map_rotation";

// Keys read once, when the program or its server starts: the bot roster's
// size when the dedicated server's match begins, the game port when the
// server opens it (it stays open across missions), the mods when the host is
// made. A change waits for the next start.
constexpr std::string_view kStartOnlyKeys[] = {"server.max_bots", "server.port", "mods.enabled"};

// The list runs from newest to oldest, so going over this length drops the oldest.
constexpr std::size_t kMaxRecentServers = 8;

// The range_row overloads build kRanges from the very rows the getters use, so the ranges reported
// by setting_range cannot drift from those enforced. A new number key needs its own entry in
// kRanges, or setting_range gives nothing for it.
constexpr std::pair<std::string_view, SettingRange> range_row(const FloatKey& k) {
    return {k.key, SettingRange{false, k.lo, k.hi}};
}
constexpr std::pair<std::string_view, SettingRange> range_row(const WholeKey& k) {
    // A double holds any int32 exactly, so the bounds survive the conversion.
    return {k.key, SettingRange{true, static_cast<double>(k.lo), static_cast<double>(k.hi)}};
}
constexpr std::pair<std::string_view, SettingRange> range_row(const CountKey& k) {
    return {k.key, SettingRange{true, k.lo, k.hi}};
}

// Every typed number key of the table above. The aim mode is left out: its
// own readers take it as a flag.
constexpr std::pair<std::string_view, SettingRange> kRanges[] = {
    range_row(kPlayerTank),  range_row(kDetailLevel),      range_row(kMaxFps),
    range_row(kBloom),       range_row(kNormalStrength),   range_row(kSsao),
    range_row(kAoStrength),  range_row(kShadows),          range_row(kDynamicLightStrength),
    range_row(kHudScale),    range_row(kMasterVolume),     range_row(kMusicVolume),
    range_row(kSoundVolume), range_row(kMouseSensitivity), range_row(kHostMode),
    range_row(kHostMinutes), range_row(kServerPort),       range_row(kMaxPlayers),
    range_row(kMaxBots),
};

float clamp_float(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Toward zero, saturating at the int32 limits; not-a-number gives 0.
std::int32_t truncate_to_i32(float v) {
    // Tested first because the comparisons below are false for not-a-number, and casting it to an
    // integer is undefined.
    if (std::isnan(v)) {
        return 0;
    }
    // The largest int32, 2147483647, has no exact float, so the test is against 2 to the power 31,
    // the first value that does not fit. The lower limit is exact and does fit, hence the plain
    // less-than there.
    if (v >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v < -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

float read_key(const Vars& vars, const FloatKey& k) {
    return clamp_float(get_setting_f32(vars, k.key, k.fallback), k.lo, k.hi);
}
void write_key(Vars& vars, const FloatKey& k, float v) {
    set_setting_f32(vars, k.key, clamp_float(v, k.lo, k.hi));
}

std::int32_t read_key(const Vars& vars, const WholeKey& k) {
    // Truncation comes before the clamp. For the detail level, with range 0 to 2, a stored 2.9
    // reads as 2, -0.5 as 0 and 7 as 2.
    return std::clamp(truncate_to_i32(get_setting_f32(vars, k.key, k.fallback)), k.lo, k.hi);
}
void write_key(Vars& vars, const WholeKey& k, std::int32_t v) {
    set_setting_text(vars, k.key, std::to_string(std::clamp(v, k.lo, k.hi)));
}

// Clamped while still a double, so the truncation always fits.
template <typename Int>
Int read_key(const Vars& vars, const CountKey& k) {
    // For the host minutes, held to 1 to 60, a stored 0.5 is raised to 1 before truncation, 59.9
    // gives 59 and 100 gives 60. Int must be able to hold the row's upper bound.
    return static_cast<Int>(std::clamp(get_setting_f64(vars, k.key, k.fallback), k.lo, k.hi));
}
void write_key(Vars& vars, const CountKey& k, std::uint32_t v) {
    // Not clamped: set_host_minutes with 90 stores "90", and get_host_minutes then reads 60.
    set_setting_text(vars, k.key, std::to_string(v));
}

bool read_key(const Vars& vars, const FlagKey& k) {
    if (k.number_only) {
        // The fallback is turned into 1 or 0 so that an absent key goes through the same non-zero
        // test as a stored number.
        return get_setting_f64(vars, k.key, k.fallback ? 1 : 0) != 0;
    }
    return get_setting_bool(vars, k.key, k.fallback);
}
void write_key(Vars& vars, const FlagKey& k, bool on) {
    set_setting_bool(vars, k.key, on);
}

// Whether any piece of the comma-separated list has the comparison form of
// `address_form`.
bool list_holds_master(std::string_view list, std::string_view address_form) {
    // Walks the list from comma to comma; the last piece runs to the end of the text. The caller
    // must pass address_form already normalised, since only the pieces are normalised here, which
    // also removes the space after a comma.
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string_view piece = list.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (normalize_master_address(piece) == address_form) {
            return true;
        }
        if (comma == std::string_view::npos) {
            return false;
        }
        start = comma + 1;
    }
}

std::string append_to_list(std::string list, std::string_view item) {
    // An empty list takes the item alone, so no list begins with a separator and an empty first
    // piece.
    if (list.empty()) {
        return std::string(item);
    }
    list += ", ";
    list += item;
    return list;
}

}  // namespace

// --- player ---------------------------------------------------------------

std::string get_player_name(const Vars& vars) {
    return get_setting_string(vars, kPlayerName);
}

std::uint8_t get_player_tank(const Vars& vars) {
    // The row holds the value to 0 to 3, so narrowing to eight bits loses nothing.
    return static_cast<std::uint8_t>(read_key(vars, kPlayerTank));
}

std::string get_player_team(const Vars& vars) {
    return get_setting_string(vars, kPlayerTeam);
}

void set_player_team(Vars& vars, std::string_view team) {
    set_setting_string(vars, kPlayerTeam, team);
}

// --- video ----------------------------------------------------------------

SimResolution get_sim_resolution(const Vars& vars) {
    const std::vector<std::uint32_t> numbers =
        parse_resolution_text(get_setting_string(vars, kSimResolution));
    // A single number is not enough: anything short of a width and a height gives the default
    // resolution. Further numbers are ignored, so "800 600 32" gives 800 by 600.
    if (numbers.size() < 2) {
        return SimResolution{};
    }
    return SimResolution{numbers[0], numbers[1]};
}

void set_sim_resolution(Vars& vars, std::uint32_t width, std::uint32_t height) {
    // 1024 by 768 becomes "1024 768 32". The same text goes to both resolution keys, so setting
    // the simulation's size replaces the shell's as well.
    const std::string text = std::to_string(width) + " " + std::to_string(height) + " 32";
    set_setting_text(vars, kSimResolution, text);
    set_setting_text(vars, kShellResolution, text);
}

WindowMode get_window_mode(const Vars& vars) {
    const bool full = read_key(vars, kFullScreen);
    const bool borderless = to_ascii_lower(get_setting_string(vars, kWindowMode)) == "borderless";
    // The full-screen flag decides first; the mode text only chooses between the two full-screen
    // forms. With the flag on, any text but "borderless", an empty one included, means Fullscreen.
    if (!full) {
        return WindowMode::Windowed;
    }
    return borderless ? WindowMode::Borderless : WindowMode::Fullscreen;
}

void set_window_mode(Vars& vars, WindowMode mode) {
    // Flag and text are both written so that they agree. Writing the flag alone could leave an old
    // "borderless" that get_window_mode would obey once full screen is on.
    write_key(vars, kFullScreen, mode != WindowMode::Windowed);
    switch (mode) {
        case WindowMode::Windowed:
            set_setting_text(vars, kWindowMode, "windowed");
            break;
        case WindowMode::Fullscreen:
            set_setting_text(vars, kWindowMode, "fullscreen");
            break;
        case WindowMode::Borderless:
            set_setting_text(vars, kWindowMode, "borderless");
            break;
    }
}

bool get_vsync(const Vars& vars) {
    // The key stores the opposite sense, so both functions negate it; its default of false means
    // vertical sync is on.
    return !read_key(vars, kDisableVsync);
}

void set_vsync(Vars& vars, bool on) {
    write_key(vars, kDisableVsync, !on);
}

std::uint8_t get_detail_level(const Vars& vars) {
    return static_cast<std::uint8_t>(read_key(vars, kDetailLevel));
}

void set_detail_level(Vars& vars, std::uint8_t level) {
    // Written clamped: level 5 is stored as "2".
    write_key(vars, kDetailLevel, level);
}

std::int32_t get_max_fps(const Vars& vars) {
    return read_key(vars, kMaxFps);
}

void set_max_fps(Vars& vars, std::int32_t fps) {
    write_key(vars, kMaxFps, fps);
}

// --- graphics -------------------------------------------------------------

bool get_glass_jar(const Vars& vars) {
    // The graphics pairs from here on hand one table row to both read and write, so a default or
    // range is changed in the table alone.
    return read_key(vars, kGlassJar);
}
void set_glass_jar(Vars& vars, bool on) {
    write_key(vars, kGlassJar, on);
}

bool get_hdr(const Vars& vars) {
    return read_key(vars, kHdr);
}
void set_hdr(Vars& vars, bool on) {
    write_key(vars, kHdr, on);
}

float get_bloom(const Vars& vars) {
    return read_key(vars, kBloom);
}
void set_bloom(Vars& vars, float bloom) {
    write_key(vars, kBloom, bloom);
}

bool get_normal_maps(const Vars& vars) {
    return read_key(vars, kNormalMaps);
}
void set_normal_maps(Vars& vars, bool on) {
    write_key(vars, kNormalMaps, on);
}

float get_normal_strength(const Vars& vars) {
    return read_key(vars, kNormalStrength);
}
void set_normal_strength(Vars& vars, float strength) {
    write_key(vars, kNormalStrength, strength);
}

std::uint8_t get_ssao(const Vars& vars) {
    // Held to 0 to 2 by the row, so the cast is exact; get_shadows rests on the same range.
    return static_cast<std::uint8_t>(read_key(vars, kSsao));
}
void set_ssao(Vars& vars, std::uint8_t level) {
    write_key(vars, kSsao, level);
}

float get_ao_strength(const Vars& vars) {
    return read_key(vars, kAoStrength);
}
void set_ao_strength(Vars& vars, float strength) {
    write_key(vars, kAoStrength, strength);
}

std::uint8_t get_shadows(const Vars& vars) {
    return static_cast<std::uint8_t>(read_key(vars, kShadows));
}
void set_shadows(Vars& vars, std::uint8_t level) {
    write_key(vars, kShadows, level);
}

bool get_dynamic_lights(const Vars& vars) {
    return read_key(vars, kDynamicLights);
}
void set_dynamic_lights(Vars& vars, bool on) {
    write_key(vars, kDynamicLights, on);
}

float get_dynamic_light_strength(const Vars& vars) {
    return read_key(vars, kDynamicLightStrength);
}
void set_dynamic_light_strength(Vars& vars, float strength) {
    write_key(vars, kDynamicLightStrength, strength);
}

bool get_show_fps(const Vars& vars) {
    return read_key(vars, kShowFps);
}
void set_show_fps(Vars& vars, bool on) {
    write_key(vars, kShowFps, on);
}

float get_hud_scale(const Vars& vars) {
    // The lower bound keeps the scale from reaching zero: a stored 0 reads as 0.5, a stored 2 as
    // 1.5, and an absent key as 0.75.
    return read_key(vars, kHudScale);
}
void set_hud_scale(Vars& vars, float scale) {
    write_key(vars, kHudScale, scale);
}

// --- audio ----------------------------------------------------------------

float get_master_volume(const Vars& vars) {
    return read_key(vars, kMasterVolume);
}
void set_master_volume(Vars& vars, float volume) {
    write_key(vars, kMasterVolume, volume);
}

float get_music_volume(const Vars& vars) {
    return read_key(vars, kMusicVolume);
}
void set_music_volume(Vars& vars, float volume) {
    write_key(vars, kMusicVolume, volume);
}

float get_sound_volume(const Vars& vars) {
    return read_key(vars, kSoundVolume);
}
void set_sound_volume(Vars& vars, float volume) {
    write_key(vars, kSoundVolume, volume);
}

std::string channel_volume_key(std::uint32_t channel) {
    // Channels 2 and 4 map to the sound and music volume keys, so they share the values behind
    // get_sound_volume and get_music_volume. Other channels have a key of their own, such as
    // "audio.channel_volume.7", for which setting_range has no range.
    switch (channel) {
        case 2:
            return std::string(kSoundVolume.key);
        case 4:
            return std::string(kMusicVolume.key);
        default:
            return "audio.channel_volume." + std::to_string(channel);
    }
}

// --- input ----------------------------------------------------------------

float get_mouse_sensitivity(const Vars& vars) {
    return read_key(vars, kMouseSensitivity);
}
void set_mouse_sensitivity(Vars& vars, float sensitivity) {
    write_key(vars, kMouseSensitivity, sensitivity);
}

bool get_invert_mouse(const Vars& vars) {
    return read_key(vars, kInvertMouse);
}
void set_invert_mouse(Vars& vars, bool on) {
    write_key(vars, kInvertMouse, on);
}

bool get_reverse_steering(const Vars& vars) {
    return read_key(vars, kReverseSteering);
}
void set_reverse_steering(Vars& vars, bool on) {
    write_key(vars, kReverseSteering, on);
}

bool get_aim_mode(const Vars& vars) {
    // Absent or empty is the default, on; white space alone reads 0.
    const std::string text = get_setting_string(vars, kAimMode);
    // A text with no leading integer counts as 0 and so reads as off; only the empty text takes
    // the default.
    return text.empty() || leading_integer(text).value_or(0) != 0;
}
void set_aim_mode(Vars& vars, bool on) {
    set_setting_bool(vars, kAimMode, on);
}

std::uint8_t get_aim_mode_option(const Vars& vars) {
    // Truncated to a whole number first, so 0.9 gives 0. Values of 1 and up give 1, zero and
    // negatives give 0.
    return read_key(vars, kAimModeOption) >= 1 ? 1 : 0;
}

bool get_auto_turn(const Vars& vars) {
    // Unlike the aim mode, an empty text has no case of its own here: with no integer to read it
    // falls to 0, so the setting is off by default.
    return leading_integer(get_setting_string(vars, kAutoTurn)).value_or(0) != 0;
}

// --- host -----------------------------------------------------------------

std::string get_host_mission(const Vars& vars) {
    std::string stored = get_setting_string(vars, kHostMission);
    // The path is normalised on reading, since set_host_mission stores the text as given. A text
    // that cannot be normalised is returned unchanged rather than dropped.
    if (std::optional<std::string> path = assets::normalize_mission_path(stored)) {
        return std::move(*path);
    }
    return stored;
}

bool has_host_mission(const Vars& vars) {
    // A mission made of white space alone counts as none.
    return !ron::trim_white_space(get_host_mission(vars)).empty();
}

void set_host_mission(Vars& vars, std::string_view mission) {
    set_setting_string(vars, kHostMission, mission);
}

std::uint32_t get_host_mode(const Vars& vars) {
    // The type has to be named because Int appears only in the result of read_key and cannot be
    // deduced.
    return read_key<std::uint32_t>(vars, kHostMode);
}
void set_host_mode(Vars& vars, std::uint32_t mode) {
    write_key(vars, kHostMode, mode);
}

std::uint32_t get_host_minutes(const Vars& vars) {
    return read_key<std::uint32_t>(vars, kHostMinutes);
}
void set_host_minutes(Vars& vars, std::uint32_t minutes) {
    write_key(vars, kHostMinutes, minutes);
}

// --- net ------------------------------------------------------------------

std::string get_master_server(const Vars& vars) {
    // Copied into a string within the same expression, while the temporary that the trimmed text
    // may point into still exists.
    return std::string(ron::trim_white_space(get_setting_string(vars, kMasterServer)));
}

void set_master_server(Vars& vars, std::string_view servers) {
    set_setting_string(vars, kMasterServer, ron::trim_white_space(servers));
}

bool get_port_mapping(const Vars& vars) {
    return read_key(vars, kPortMapping);
}
void set_port_mapping(Vars& vars, bool on) {
    write_key(vars, kPortMapping, on);
}

std::vector<std::string> get_recent_servers(const Vars& vars) {
    // Kept in a local because the pieces below are views into it; emplace_back copies them before
    // it goes away.
    const std::string text = get_setting_string(vars, kRecentServers);
    std::vector<std::string> servers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        const std::string_view piece = ron::trim_white_space(std::string_view(text).substr(
            start, tab == std::string::npos ? std::string::npos : tab - start));
        // Blank pieces are skipped, so doubled or trailing tabs add no empty servers.
        if (!piece.empty()) {
            servers.emplace_back(piece);
        }
        if (tab == std::string::npos) {
            return servers;
        }
        start = tab + 1;
    }
}

void add_recent_server(Vars& vars, std::string_view address) {
    const std::string_view trimmed = ron::trim_white_space(address);
    if (trimmed.empty()) {
        return;
    }
    std::vector<std::string> servers = get_recent_servers(vars);
    // Any earlier entry for the address is removed before the new one goes in front. A repeated
    // address thus moves to the top in its latest spelling, and the reverse order would remove the
    // new entry too.
    remove_text_ignoring_case(servers, trimmed);
    servers.insert(servers.begin(), std::string(trimmed));
    if (servers.size() > kMaxRecentServers) {
        // With eight servers stored, a new address makes nine and the last, oldest one is cut off.
        servers.resize(kMaxRecentServers);
    }
    set_setting_text(vars, kRecentServers, join_tab_list(servers));
}

std::string normalize_master_address(std::string_view address) {
    // The result is a form for comparing, not for storing. Trimming and lower-casing come first so
    // that " IP:Host " still matches the "ip:" prefix and ends up as "host".
    std::string form = to_ascii_lower(ron::trim_white_space(address));
    if (form.starts_with("ip:")) {
        form.erase(0, 3);
    }
    const std::string default_port = ":" + std::to_string(platform::kDefaultMasterPort);
    // Only the default port is dropped, so an address with and without it compare equal while
    // other ports stay distinct.
    if (form.ends_with(default_port)) {
        form.erase(form.size() - default_port.size());
    }
    return form;
}

void add_default_masters(Vars& vars) {
    std::string added = get_setting_string(vars, kDefaultMastersAdded);
    // Kept to tell at the end whether any default was new; if none was, neither setting is
    // written.
    const std::string added_before = added;
    std::string master = get_master_server(vars);
    for (const std::string_view server : kDefaultMasterServers) {
        const std::string form = normalize_master_address(server);
        // This list records the defaults already offered, so one the player has since taken out of
        // the master list is not put back. If it holds A and the defaults are A and B, only B is
        // considered.
        if (list_holds_master(added, form)) {
            continue;
        }
        // A default the player already has is not listed twice, but it is still recorded as added
        // below.
        if (!list_holds_master(master, form)) {
            master = append_to_list(std::move(master), server);
        }
        added = append_to_list(std::move(added), server);
    }
    if (added != added_before) {
        set_setting_string(vars, kMasterServer, ron::trim_white_space(master));
        set_setting_text(vars, kDefaultMastersAdded, std::move(added));
    }
}

// --- server ---------------------------------------------------------------

std::string get_server_name(const Vars& vars) {
    return get_setting_string(vars, kServerName);
}
void set_server_name(Vars& vars, std::string_view name) {
    set_setting_string(vars, kServerName, name);
}

std::uint16_t get_server_port(const Vars& vars) {
    // The upper bound of 65535 is the largest uint16 value, so the cast fits; a stored 0 reads as
    // port 1.
    return read_key<std::uint16_t>(vars, kServerPort);
}
void set_server_port(Vars& vars, std::uint16_t port) {
    write_key(vars, kServerPort, port);
}

std::uint32_t get_max_players(const Vars& vars) {
    return read_key<std::uint32_t>(vars, kMaxPlayers);
}
void set_max_players(Vars& vars, std::uint32_t players) {
    write_key(vars, kMaxPlayers, players);
}

std::string get_server_password(const Vars& vars) {
    return get_setting_string(vars, kServerPassword);
}
void set_server_password(Vars& vars, std::string_view password) {
    set_setting_string(vars, kServerPassword, password);
}

bool get_display_on_master(const Vars& vars) {
    // Only the word "never", in any case, turns this off. An absent key reads as on, and so does
    // "0", which is why the setter writes words instead of a flag.
    return !equals_ignore_ascii_case(
        ron::trim_white_space(get_setting_string(vars, kDisplayOnMaster)), "never");
}
void set_display_on_master(Vars& vars, bool on) {
    set_setting_text(vars, kDisplayOnMaster, on ? "Always" : "Never");
}

std::vector<std::string> get_server_map_rotation(const Vars& vars) {
    return split_map_rotation(get_setting_string(vars, kMapRotation));
}
void set_server_map_rotation(Vars& vars, std::span<const std::string> missions) {
    // Tab-joined like the recent servers, so a tab inside a mission name would split it when the
    // list is read as tabs.
    set_setting_text(vars, kMapRotation, join_tab_list(missions));
}

bool get_server_map_rotation_random(const Vars& vars) {
    return read_key(vars, kMapRotationRandom);
}
void set_server_map_rotation_random(Vars& vars, bool on) {
    write_key(vars, kMapRotationRandom, on);
}

// --- composite ------------------------------------------------------------

Vars first_run_values() {
    // Where a key also has a table row, its value here equals the row's default, such as 0.25 for
    // the mouse sensitivity; change both together. No graphics key is listed, so those start from
    // their table defaults.
    static constexpr std::pair<std::string_view, std::string_view> kValues[] = {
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
    Vars vars;
    for (const auto& [key, value] : kValues) {
        store_setting(vars, key, SettingValue::Text{std::string(value)});
    }
    return vars;
}

void set_settings_batch(Vars& vars, std::span<const SettingsBatchEntry> entries) {
    for (const SettingsBatchEntry& entry : entries) {
        // The kind tells which member of the entry holds the value, and any kind other than int or
        // float is taken as text. This path does not go through write_key, so ranges are applied
        // only when the getters read.
        switch (entry.kind) {
            case kBatchKindInt:
                set_setting_value(vars, entry.key, SettingValue::Int{entry.number.as_int});
                break;
            case kBatchKindFloat:
                set_setting_value(vars, entry.key, SettingValue::Float{entry.number.as_float});
                break;
            default:
                set_setting_value(vars, entry.key, SettingValue::Text{entry.text});
                break;
        }
    }
}

TankClass parse_tank_class_name(std::string_view name) {
    const std::string lower = to_ascii_lower(name);
    TankClass tank;
    // The medal counts only at the start of the name, the weight anywhere in it: "Gold Heavy"
    // gives Gold and Heavy. With no medal word the default of TankClass stays.
    if (lower.starts_with("gold")) {
        tank.medal = MedalClass::Gold;
    } else if (lower.starts_with("silver")) {
        tank.medal = MedalClass::Silver;
    }
    if (lower.find("light") != std::string::npos) {
        tank.weight = WeightClass::Light;
    } else if (lower.find("heavy") != std::string::npos) {
        tank.weight = WeightClass::Heavy;
    } else {
        // A name with neither weight word is Medium; one with both is Light, as that is tested
        // first.
        tank.weight = WeightClass::Medium;
    }
    return tank;
}

std::optional<SettingRange> setting_range(std::string_view key) {
    // Keys match without regard to case. A key outside kRanges, such as a flag, a text or the aim
    // mode, gives none.
    for (const auto& [k, range] : kRanges) {
        if (equals_ignore_ascii_case(k, key)) {
            return range;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> setting_text_limit(std::string_view key) {
    // Limits count characters, not bytes, as cut_long_setting_texts applies them.
    static constexpr std::pair<std::string_view, std::size_t> kLimits[] = {
        {kServerName, 24}, {kServerPassword, 16}, {kPlayerName, 16}};
    for (const auto& [k, limit] : kLimits) {
        if (equals_ignore_ascii_case(k, key)) {
            return limit;
        }
    }
    return std::nullopt;
}

std::vector<std::string> cut_long_setting_texts(Vars& vars) {
    std::vector<std::string> lines;
    // The cuts are gathered here and stored after the loop, because storing into vars while
    // walking its entries could disturb the walk.
    std::vector<std::pair<std::string, std::string>> cut;
    for (const SettingEntry& entry : vars.entries) {
        const std::optional<std::size_t> limit = setting_text_limit(entry.key);
        const auto* text = std::get_if<TextForm>(&entry.value.v);
        // A character takes at least one byte, so a text with no more bytes than the limit cannot
        // have too many characters and needs no decoding. Values not held as text are passed over.
        if (!limit || text == nullptr || text->value.size() <= *limit) {
            continue;
        }
        // Characters as the typed check counts them: each maximal invalid
        // subpart is one.
        std::size_t chars = 0;
        std::size_t kept = 0;
        // Counts to the end for the message, noting on the way the byte where the first surplus
        // character begins. With a limit of 16, twenty two-byte characters give kept 32 and chars
        // 20, so the cut never splits a character.
        for (std::size_t pos = 0; pos < text->value.size(); ++chars) {
            if (chars == *limit) {
                kept = pos;
            }
            // The loop ends only because the decoded length is at least one byte, for invalid
            // input too.
            pos += decode_utf8(text->value, pos).len;
        }
        // Reached by texts with many bytes but few characters; kept is still 0 then and must not
        // be used.
        if (chars <= *limit) {
            continue;
        }
        lines.push_back(entry.key + ": " + std::to_string(chars) + " characters cut to " +
                        std::to_string(*limit) + " (at most " + std::to_string(*limit) + ")");
        cut.emplace_back(entry.key, text->value.substr(0, kept));
    }
    for (auto& [key, value] : cut) {
        store_setting(vars, key, SettingValue(TextForm{std::move(value)}));
    }
    return lines;
}

std::string setting_range_text(const SettingRange& range) {
    // Whole bounds in full: six digits would write the 32-bit limits with
    // an exponent.
    const auto bound = [&](double v) {
        // The host minutes give "a whole number from 1 to 60". The int64 cast is exact for whole
        // bounds of this size.
        return range.whole ? std::to_string(static_cast<std::int64_t>(v)) : platform::format_f64(v);
    };
    return std::string(range.whole ? "a whole number" : "a number") + " from " + bound(range.lo) +
           " to " + bound(range.hi);
}

bool read_only_at_start(std::string_view key) {
    // Ignores case like the other lookups by key, so a differently cased spelling is still
    // recognised as a start-only key.
    return std::any_of(std::begin(kStartOnlyKeys), std::end(kStartOnlyKeys),
                       [&](std::string_view k) { return equals_ignore_ascii_case(k, key); });
}

}  // namespace kr::shell
