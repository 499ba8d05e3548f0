#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/vars.h"

// The typed face of the commonly used keys: each getter supplies the built-in
// default and clamps into the legal range on every read (the store is never
// rewritten), each setter writes the canonical text through set_setting_text.
//
// Kinds of read, as the getters below use them:
// - number read: get_setting_f64, blank or absent gives the default; clamped
//   as a double, then truncated toward zero into the integer type;
// - float read: get_setting_f32, only an absent key gives the default (blank
//   reads 0); for an integer it is truncated toward zero into int32, saturating
//   (not-a-number gives 0), and then clamped;
// - flag read: get_setting_bool;
// - text read: get_setting_string.
namespace kr::shell {

enum class WindowMode : std::uint8_t { Windowed = 0, Fullscreen = 1, Borderless = 2 };

// The simulation's view size in pixels.
struct SimResolution {
    std::uint32_t width = 800;
    std::uint32_t height = 600;
    bool operator==(const SimResolution&) const = default;
};

enum class MedalClass : std::uint8_t { Bronze = 0, Silver = 1, Gold = 2 };
enum class WeightClass : std::uint8_t { Light = 0, Medium = 1, Heavy = 2 };

struct TankClass {
    MedalClass medal = MedalClass::Bronze;
    WeightClass weight = WeightClass::Medium;
    bool operator==(const TankClass&) const = default;
};

// Kinds of a batch entry; any other kind than these two stores the text.
inline constexpr std::int32_t kBatchKindInt = 0;
inline constexpr std::int32_t kBatchKindFloat = 1;
inline constexpr std::int32_t kBatchKindText = 2;

// The 32-bit number of a batch entry: the integer for kind Int, the float for
// kind Float.
struct SettingsBatchNumber {
    std::int32_t as_int = 0;
    float as_float = 0;
};

struct SettingsBatchEntry {
    std::int32_t kind = kBatchKindInt;
    SettingsBatchNumber number;
    std::string key;
    std::string text;
};

// The built-in master servers offered once to every player. Our own choice of
// host: one name, no port (the master's default port is implied).
inline constexpr std::array<std::string_view, 1> kDefaultMasterServers = {"master.korvel.net"};

// --- player ---------------------------------------------------------------
std::string get_player_name(const Vars& vars);
std::uint8_t get_player_tank(const Vars& vars);
std::string get_player_team(const Vars& vars);
void set_player_team(Vars& vars, std::string_view team);

// --- video ----------------------------------------------------------------
// The first two numbers of video.sim_resolution, or 800 by 600.
SimResolution get_sim_resolution(const Vars& vars);
// "{width} {height} 32" under video.sim_resolution and video.shell_resolution.
void set_sim_resolution(Vars& vars, std::uint32_t width, std::uint32_t height);
// From video.full_screen (default on) and video.window_mode ("borderless" in
// any ASCII case, untrimmed, picks Borderless when full screen is on).
WindowMode get_window_mode(const Vars& vars);
// video.full_screen first, then video.window_mode as "windowed",
// "fullscreen" or "borderless".
void set_window_mode(Vars& vars, WindowMode mode);
// Stored inverted, as video.disable_vertical_sync.
bool get_vsync(const Vars& vars);
void set_vsync(Vars& vars, bool on);
std::uint8_t get_detail_level(const Vars& vars);
void set_detail_level(Vars& vars, std::uint8_t level);
// Unclamped: 0 follows the monitor, a negative value means no cap.
std::int32_t get_max_fps(const Vars& vars);
void set_max_fps(Vars& vars, std::int32_t fps);

// --- graphics -------------------------------------------------------------
bool get_glass_jar(const Vars& vars);
void set_glass_jar(Vars& vars, bool on);
bool get_hdr(const Vars& vars);
void set_hdr(Vars& vars, bool on);
float get_bloom(const Vars& vars);
void set_bloom(Vars& vars, float bloom);
bool get_normal_maps(const Vars& vars);
void set_normal_maps(Vars& vars, bool on);
float get_normal_strength(const Vars& vars);
void set_normal_strength(Vars& vars, float strength);
std::uint8_t get_ssao(const Vars& vars);
void set_ssao(Vars& vars, std::uint8_t level);
float get_ao_strength(const Vars& vars);
void set_ao_strength(Vars& vars, float strength);
std::uint8_t get_shadows(const Vars& vars);
void set_shadows(Vars& vars, std::uint8_t level);
bool get_dynamic_lights(const Vars& vars);
void set_dynamic_lights(Vars& vars, bool on);
float get_dynamic_light_strength(const Vars& vars);
void set_dynamic_light_strength(Vars& vars, float strength);
bool get_show_fps(const Vars& vars);
void set_show_fps(Vars& vars, bool on);
float get_hud_scale(const Vars& vars);
void set_hud_scale(Vars& vars, float scale);

// --- audio ----------------------------------------------------------------
float get_master_volume(const Vars& vars);
void set_master_volume(Vars& vars, float volume);
float get_music_volume(const Vars& vars);
void set_music_volume(Vars& vars, float volume);
float get_sound_volume(const Vars& vars);
void set_sound_volume(Vars& vars, float volume);
// Channel 2 is the sound volume and channel 4 the music volume; any other
// channel n has "audio.channel_volume.{n}".
std::string channel_volume_key(std::uint32_t channel);

// --- input ----------------------------------------------------------------
float get_mouse_sensitivity(const Vars& vars);
void set_mouse_sensitivity(Vars& vars, float sensitivity);
bool get_invert_mouse(const Vars& vars);
void set_invert_mouse(Vars& vars, bool on);
// On for the word true in any case, else for a non-zero leading number.
bool get_reverse_steering(const Vars& vars);
void set_reverse_steering(Vars& vars, bool on);
// On when absent or empty, else when the text's leading integer is not 0:
// so 0.5, abc and white space alone are off, and -3 is on. The game step,
// the frame and the options all read aim mode here.
bool get_aim_mode(const Vars& vars);
void set_aim_mode(Vars& vars, bool on);
// The Settings screen's reading, a float read truncated toward zero: 1 when
// that is at least 1 (absent reads 1), else 0; so blank, 0.9 and -3 are 0.
std::uint8_t get_aim_mode_option(const Vars& vars);
// On when the text's leading integer is not 0; off when absent.
bool get_auto_turn(const Vars& vars);

// --- host -----------------------------------------------------------------
// host.mission in the asset form when it is written in the earlier game's
// mission-folder form, otherwise as stored.
std::string get_host_mission(const Vars& vars);
bool has_host_mission(const Vars& vars);
void set_host_mission(Vars& vars, std::string_view mission);
std::uint32_t get_host_mode(const Vars& vars);
void set_host_mode(Vars& vars, std::uint32_t mode);
std::uint32_t get_host_minutes(const Vars& vars);
void set_host_minutes(Vars& vars, std::uint32_t minutes);

// --- net ------------------------------------------------------------------
// A comma-separated list of addresses, trimmed.
std::string get_master_server(const Vars& vars);
void set_master_server(Vars& vars, std::string_view servers);
bool get_port_mapping(const Vars& vars);
void set_port_mapping(Vars& vars, bool on);
// Newest first; pieces between TABs, trimmed, empty ones dropped.
std::vector<std::string> get_recent_servers(const Vars& vars);
// Moves the trimmed address to the front (dropping equal entries in any ASCII
// case) and keeps at most 8; a blank address changes nothing.
void add_recent_server(Vars& vars, std::string_view address);
// Trimmed, ASCII lower case, without a leading "ip:" and without a trailing
// ":28100" (the master's default port).
std::string normalize_master_address(std::string_view address);
// Offers each built-in master once: a default already recorded in
// net.default_masters_added is never added again, so one the player removed
// from net.master_server stays removed.
void add_default_masters(Vars& vars);

// --- server ---------------------------------------------------------------
std::string get_server_name(const Vars& vars);
void set_server_name(Vars& vars, std::string_view name);
std::uint16_t get_server_port(const Vars& vars);
void set_server_port(Vars& vars, std::uint16_t port);
std::uint32_t get_max_players(const Vars& vars);
void set_max_players(Vars& vars, std::uint32_t players);
std::string get_server_password(const Vars& vars);
void set_server_password(Vars& vars, std::string_view password);
// Off only for the word never (trimmed, any ASCII case).
bool get_display_on_master(const Vars& vars);
// "Always" or "Never".
void set_display_on_master(Vars& vars, bool on);
std::vector<std::string> get_server_map_rotation(const Vars& vars);
// The names joined with one TAB between them.
void set_server_map_rotation(Vars& vars, std::span<const std::string> missions);
bool get_server_map_rotation_random(const Vars& vars);
void set_server_map_rotation_random(Vars& vars, bool on);

// Whether the key (any ASCII case) is read only at start, so that a change
// takes effect on the next start.
bool read_only_at_start(std::string_view key);

// The most bots a server's roster holds, whatever "server.max_bots" says: a
// server reports at most 255 players and bots.
inline constexpr std::uint32_t kMaxServerBots = 255;

// The numbers a typed number key's reads are held to: whole numbers or any
// number, from `lo` to `hi`.
struct SettingRange {
    bool whole = false;
    double lo = 0;
    double hi = 0;
};

// The most characters the text keys a person types may hold: what the host
// form lets a server name (24) and a password (16) hold, and a player's name
// (16). None for other keys.
std::optional<std::size_t> setting_text_limit(std::string_view key);

// Holds the texts a file or a command line gives to the limits of
// setting_text_limit, as the forms and the console hold typed ones: a longer
// text keeps its first characters (a password cut so still lets in whoever
// types what the join form holds of it, where a dropped one would open the
// server). Gives one line for each text cut, naming the key and the limit,
// never the value: "server.name: 10485760 characters cut to 24 (at most 24)".
std::vector<std::string> cut_long_setting_texts(Vars& vars);

// The range of a typed number key (any ASCII case); none for the keys read
// as text or as flags and for keys outside the table. The reads clamp what
// a file holds into it; what an operator types can be refused by it.
std::optional<SettingRange> setting_range(std::string_view key);
// "a whole number from 1 to 64", "a number from 0 to 1".
std::string setting_range_text(const SettingRange& range);

// --- composite ------------------------------------------------------------
// A new store holding the values a first start begins with, keys exactly as
// the game spells them.
Vars first_run_values();
// Stores each entry as the value of its kind, in list order, keys as given.
void set_settings_batch(Vars& vars, std::span<const SettingsBatchEntry> entries);
// Medal and weight class from a tank name such as "GoldHeavyTank": a name
// holding both light and heavy is light.
TankClass parse_tank_class_name(std::string_view name);

}  // namespace kr::shell
