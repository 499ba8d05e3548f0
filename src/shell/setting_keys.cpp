#include "shell/setting_keys.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "assets/layout.h"
#include "platform/ascii.h"
#include "ron/reader.h"
#include "shell/setting_text.h"

namespace kr::shell {

namespace {

constexpr std::string_view kPlayerName = "player.name";
constexpr std::string_view kPlayerTank = "player.tank";
constexpr std::string_view kPlayerTeam = "player.team";
constexpr std::string_view kSimResolution = "video.sim_resolution";
constexpr std::string_view kShellResolution = "video.shell_resolution";
constexpr std::string_view kFullScreen = "video.full_screen";
constexpr std::string_view kWindowMode = "video.window_mode";
constexpr std::string_view kDisableVsync = "video.disable_vertical_sync";
constexpr std::string_view kDetailLevel = "video.detail_level";
constexpr std::string_view kMaxFps = "video.max_fps";
constexpr std::string_view kGlassJar = "graphics.glass_jar";
constexpr std::string_view kHdr = "graphics.hdr";
constexpr std::string_view kBloom = "graphics.bloom";
constexpr std::string_view kNormalMaps = "graphics.normal_maps";
constexpr std::string_view kNormalStrength = "graphics.normal_strength";
constexpr std::string_view kSsao = "graphics.ssao";
constexpr std::string_view kAoStrength = "graphics.ao_strength";
constexpr std::string_view kShadows = "graphics.shadows";
constexpr std::string_view kDynamicLights = "graphics.dynamic_lights";
constexpr std::string_view kDynamicLightStrength = "graphics.dynamic_light_strength";
constexpr std::string_view kShowFps = "graphics.show_fps";
constexpr std::string_view kHudScale = "graphics.hud_scale";
constexpr std::string_view kMasterVolume = "audio.master_volume";
constexpr std::string_view kMusicVolume = "audio.music_volume";
constexpr std::string_view kSoundVolume = "audio.sound_volume";
constexpr std::string_view kMouseSensitivity = "input.mouse_sensitivity";
constexpr std::string_view kInvertMouse = "input.invert_mouse";
constexpr std::string_view kReverseSteering = "input.reverse_steering";
constexpr std::string_view kAimMode = "input.aim_mode";
constexpr std::string_view kHostMission = "host.mission";
constexpr std::string_view kHostMode = "host.mode";
constexpr std::string_view kHostMinutes = "host.minutes";
constexpr std::string_view kMasterServer = "net.master_server";
constexpr std::string_view kPortMapping = "net.port_mapping";
constexpr std::string_view kRecentServers = "net.recent_servers";
constexpr std::string_view kDefaultMastersAdded = "net.default_masters_added";
constexpr std::string_view kServerName = "server.name";
constexpr std::string_view kServerPort = "server.port";
constexpr std::string_view kMaxPlayers = "server.max_players";
constexpr std::string_view kServerPassword = "server.password";
constexpr std::string_view kDisplayOnMaster = "server.display_on_master";
constexpr std::string_view kMapRotation = "server.map_rotation";
constexpr std::string_view kMapRotationRandom = "server.map_rotation_random";

constexpr std::size_t kMaxRecentServers = 8;
constexpr std::string_view kMasterDefaultPortSuffix = ":28100";

float clamp_float(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Toward zero, saturating at the int32 limits; not-a-number gives 0.
std::int32_t truncate_to_i32(float v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v < -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

std::int32_t read_float_as_int(const Vars& vars, std::string_view key, float fallback,
                               std::int32_t lo, std::int32_t hi) {
    return std::clamp(truncate_to_i32(get_setting_f32(vars, key, fallback)), lo, hi);
}

float read_float_clamped(const Vars& vars, std::string_view key, float fallback, float lo,
                         float hi) {
    return clamp_float(get_setting_f32(vars, key, fallback), lo, hi);
}

// Clamped while still a double, so the truncation below always fits.
template <typename Int>
Int read_number_as_int(const Vars& vars, std::string_view key, double fallback, double lo,
                       double hi) {
    return static_cast<Int>(std::clamp(get_setting_f64(vars, key, fallback), lo, hi));
}

void set_level_capped_at_2(Vars& vars, std::string_view key, std::uint8_t level) {
    set_setting_text(vars, key, std::to_string(std::min<std::uint8_t>(level, 2)));
}

void set_float_clamped(Vars& vars, std::string_view key, float v, float lo, float hi) {
    set_setting_f32(vars, key, clamp_float(v, lo, hi));
}

// Whether any piece of the comma-separated list has the comparison form of
// `address_form`.
bool list_holds_master(std::string_view list, std::string_view address_form) {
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
    return static_cast<std::uint8_t>(read_float_as_int(vars, kPlayerTank, 0, 0, 3));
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
    if (numbers.size() < 2) {
        return SimResolution{};
    }
    return SimResolution{numbers[0], numbers[1]};
}

void set_sim_resolution(Vars& vars, std::uint32_t width, std::uint32_t height) {
    const std::string text = std::to_string(width) + " " + std::to_string(height) + " 32";
    set_setting_text(vars, kSimResolution, text);
    set_setting_text(vars, kShellResolution, text);
}

WindowMode get_window_mode(const Vars& vars) {
    const bool full = get_setting_bool(vars, kFullScreen, true);
    const bool borderless = to_ascii_lower(get_setting_string(vars, kWindowMode)) == "borderless";
    if (!full) {
        return WindowMode::Windowed;
    }
    return borderless ? WindowMode::Borderless : WindowMode::Fullscreen;
}

void set_window_mode(Vars& vars, WindowMode mode) {
    set_setting_bool(vars, kFullScreen, mode != WindowMode::Windowed);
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
    return !get_setting_bool(vars, kDisableVsync, false);
}

void set_vsync(Vars& vars, bool on) {
    set_setting_bool(vars, kDisableVsync, !on);
}

std::uint8_t get_detail_level(const Vars& vars) {
    return static_cast<std::uint8_t>(read_float_as_int(vars, kDetailLevel, 2, 0, 2));
}

void set_detail_level(Vars& vars, std::uint8_t level) {
    set_level_capped_at_2(vars, kDetailLevel, level);
}

std::int32_t get_max_fps(const Vars& vars) {
    return truncate_to_i32(get_setting_f32(vars, kMaxFps, 0));
}

void set_max_fps(Vars& vars, std::int32_t fps) {
    set_setting_text(vars, kMaxFps, std::to_string(fps));
}

// --- graphics -------------------------------------------------------------

bool get_glass_jar(const Vars& vars) {
    return get_setting_bool(vars, kGlassJar, true);
}
void set_glass_jar(Vars& vars, bool on) {
    set_setting_bool(vars, kGlassJar, on);
}

bool get_hdr(const Vars& vars) {
    return get_setting_bool(vars, kHdr, true);
}
void set_hdr(Vars& vars, bool on) {
    set_setting_bool(vars, kHdr, on);
}

float get_bloom(const Vars& vars) {
    return read_float_clamped(vars, kBloom, 0.7f, 0, 1);
}
void set_bloom(Vars& vars, float bloom) {
    set_float_clamped(vars, kBloom, bloom, 0, 1);
}

bool get_normal_maps(const Vars& vars) {
    return get_setting_bool(vars, kNormalMaps, true);
}
void set_normal_maps(Vars& vars, bool on) {
    set_setting_bool(vars, kNormalMaps, on);
}

float get_normal_strength(const Vars& vars) {
    return read_float_clamped(vars, kNormalStrength, 0.2f, 0, 2);
}
void set_normal_strength(Vars& vars, float strength) {
    set_float_clamped(vars, kNormalStrength, strength, 0, 2);
}

std::uint8_t get_ssao(const Vars& vars) {
    return static_cast<std::uint8_t>(read_float_as_int(vars, kSsao, 1, 0, 2));
}
void set_ssao(Vars& vars, std::uint8_t level) {
    set_level_capped_at_2(vars, kSsao, level);
}

float get_ao_strength(const Vars& vars) {
    return read_float_clamped(vars, kAoStrength, 0.5f, 0, 2);
}
void set_ao_strength(Vars& vars, float strength) {
    set_float_clamped(vars, kAoStrength, strength, 0, 2);
}

std::uint8_t get_shadows(const Vars& vars) {
    return static_cast<std::uint8_t>(read_float_as_int(vars, kShadows, 1, 0, 2));
}
void set_shadows(Vars& vars, std::uint8_t level) {
    set_level_capped_at_2(vars, kShadows, level);
}

bool get_dynamic_lights(const Vars& vars) {
    return get_setting_bool(vars, kDynamicLights, true);
}
void set_dynamic_lights(Vars& vars, bool on) {
    set_setting_bool(vars, kDynamicLights, on);
}

float get_dynamic_light_strength(const Vars& vars) {
    return read_float_clamped(vars, kDynamicLightStrength, 1, 0, 2);
}
void set_dynamic_light_strength(Vars& vars, float strength) {
    set_float_clamped(vars, kDynamicLightStrength, strength, 0, 2);
}

bool get_show_fps(const Vars& vars) {
    return get_setting_bool(vars, kShowFps, true);
}
void set_show_fps(Vars& vars, bool on) {
    set_setting_bool(vars, kShowFps, on);
}

float get_hud_scale(const Vars& vars) {
    return read_float_clamped(vars, kHudScale, 0.75f, 0.5f, 1.5f);
}
void set_hud_scale(Vars& vars, float scale) {
    set_float_clamped(vars, kHudScale, scale, 0.5f, 1.5f);
}

// --- audio ----------------------------------------------------------------

float get_master_volume(const Vars& vars) {
    return read_float_clamped(vars, kMasterVolume, 1, 0, 1);
}
void set_master_volume(Vars& vars, float volume) {
    set_float_clamped(vars, kMasterVolume, volume, 0, 1);
}

float get_music_volume(const Vars& vars) {
    return read_float_clamped(vars, kMusicVolume, 0.8f, 0, 1);
}
void set_music_volume(Vars& vars, float volume) {
    set_float_clamped(vars, kMusicVolume, volume, 0, 1);
}

float get_sound_volume(const Vars& vars) {
    return read_float_clamped(vars, kSoundVolume, 1, 0, 1);
}
void set_sound_volume(Vars& vars, float volume) {
    set_float_clamped(vars, kSoundVolume, volume, 0, 1);
}

std::string channel_volume_key(std::uint32_t channel) {
    switch (channel) {
        case 2:
            return std::string(kSoundVolume);
        case 4:
            return std::string(kMusicVolume);
        default:
            return "audio.channel_volume." + std::to_string(channel);
    }
}

// --- input ----------------------------------------------------------------

float get_mouse_sensitivity(const Vars& vars) {
    return read_float_clamped(vars, kMouseSensitivity, 0.25f, 0, 1);
}
void set_mouse_sensitivity(Vars& vars, float sensitivity) {
    set_float_clamped(vars, kMouseSensitivity, sensitivity, 0, 1);
}

bool get_invert_mouse(const Vars& vars) {
    return get_setting_bool(vars, kInvertMouse, false);
}
void set_invert_mouse(Vars& vars, bool on) {
    set_setting_bool(vars, kInvertMouse, on);
}

bool get_reverse_steering(const Vars& vars) {
    return get_setting_bool(vars, kReverseSteering, false);
}
void set_reverse_steering(Vars& vars, bool on) {
    set_setting_bool(vars, kReverseSteering, on);
}

bool get_aim_mode(const Vars& vars) {
    return truncate_to_i32(get_setting_f32(vars, kAimMode, 1)) > 0;
}
void set_aim_mode(Vars& vars, bool on) {
    set_setting_bool(vars, kAimMode, on);
}

// --- host -----------------------------------------------------------------

std::string get_host_mission(const Vars& vars) {
    std::string stored = get_setting_string(vars, kHostMission);
    if (std::optional<std::string> path = assets::normalize_mission_path(stored)) {
        return std::move(*path);
    }
    return stored;
}

bool has_host_mission(const Vars& vars) {
    return !ron::trim_white_space(get_host_mission(vars)).empty();
}

void set_host_mission(Vars& vars, std::string_view mission) {
    set_setting_string(vars, kHostMission, mission);
}

std::uint32_t get_host_mode(const Vars& vars) {
    return read_number_as_int<std::uint32_t>(vars, kHostMode, 0, 0, 3);
}
void set_host_mode(Vars& vars, std::uint32_t mode) {
    set_setting_text(vars, kHostMode, std::to_string(mode));
}

std::uint32_t get_host_minutes(const Vars& vars) {
    return read_number_as_int<std::uint32_t>(vars, kHostMinutes, 15, 1, 60);
}
void set_host_minutes(Vars& vars, std::uint32_t minutes) {
    set_setting_text(vars, kHostMinutes, std::to_string(minutes));
}

// --- net ------------------------------------------------------------------

std::string get_master_server(const Vars& vars) {
    return std::string(ron::trim_white_space(get_setting_string(vars, kMasterServer)));
}

void set_master_server(Vars& vars, std::string_view servers) {
    set_setting_string(vars, kMasterServer, ron::trim_white_space(servers));
}

bool get_port_mapping(const Vars& vars) {
    return get_setting_f64(vars, kPortMapping, 1) != 0;
}
void set_port_mapping(Vars& vars, bool on) {
    set_setting_bool(vars, kPortMapping, on);
}

std::vector<std::string> get_recent_servers(const Vars& vars) {
    const std::string text = get_setting_string(vars, kRecentServers);
    std::vector<std::string> servers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        const std::string_view piece = ron::trim_white_space(std::string_view(text).substr(
            start, tab == std::string::npos ? std::string::npos : tab - start));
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
    remove_text_ignoring_case(servers, trimmed);
    servers.insert(servers.begin(), std::string(trimmed));
    if (servers.size() > kMaxRecentServers) {
        servers.resize(kMaxRecentServers);
    }
    set_setting_text(vars, kRecentServers, join_tab_list(servers));
}

std::string normalize_master_address(std::string_view address) {
    std::string form = to_ascii_lower(ron::trim_white_space(address));
    if (form.starts_with("ip:")) {
        form.erase(0, 3);
    }
    if (form.ends_with(kMasterDefaultPortSuffix)) {
        form.erase(form.size() - kMasterDefaultPortSuffix.size());
    }
    return form;
}

void add_default_masters(Vars& vars) {
    std::string added = get_setting_string(vars, kDefaultMastersAdded);
    const std::string added_before = added;
    std::string master = get_master_server(vars);
    for (const std::string_view server : kDefaultMasterServers) {
        const std::string form = normalize_master_address(server);
        if (list_holds_master(added, form)) {
            continue;
        }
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
    return read_number_as_int<std::uint16_t>(vars, kServerPort, 28000, 1, 65535);
}
void set_server_port(Vars& vars, std::uint16_t port) {
    set_setting_text(vars, kServerPort, std::to_string(port));
}

std::uint32_t get_max_players(const Vars& vars) {
    return read_number_as_int<std::uint32_t>(vars, kMaxPlayers, 16, 1, 64);
}
void set_max_players(Vars& vars, std::uint32_t players) {
    set_setting_text(vars, kMaxPlayers, std::to_string(players));
}

std::string get_server_password(const Vars& vars) {
    return get_setting_string(vars, kServerPassword);
}
void set_server_password(Vars& vars, std::string_view password) {
    set_setting_string(vars, kServerPassword, password);
}

bool get_display_on_master(const Vars& vars) {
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
    set_setting_text(vars, kMapRotation, join_tab_list(missions));
}

bool get_server_map_rotation_random(const Vars& vars) {
    return get_setting_f64(vars, kMapRotationRandom, 0) != 0;
}
void set_server_map_rotation_random(Vars& vars, bool on) {
    set_setting_bool(vars, kMapRotationRandom, on);
}

// --- composite ------------------------------------------------------------

Vars first_run_values() {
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
        tank.weight = WeightClass::Medium;
    }
    return tank;
}

}  // namespace kr::shell
