#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/result.h"
#include "ron/reader.h"
#include "ron/writer.h"
#include "shell/setting_value.h"

// settings.ron as one record. The record holds no defaults: every section
// field is optional, so a file carries only what the store had to give and
// an unset field leaves the store's own default in force.
namespace kr::shell {

// A display mode.
struct Resolution {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits_per_pixel = 0;
    bool operator==(const Resolution&) const = default;
};

// A value of the `other` map. The file carries no tag: the form follows from
// how the value is written, so an integer, a number with a point and a
// quoted text stay apart. Reading tries the forms in this order.
using PrefValue = FormValue<IntForm, FloatForm, TextForm>;

using TextList = std::vector<std::string>;

struct PlayerSettings {
    static constexpr std::string_view kTypeName = "PlayerSettings";
    std::optional<std::string> name;
    std::optional<std::uint8_t> tank;
    std::optional<std::string> team;
    std::optional<bool> unlock_baby_boss;
    std::optional<std::uint32_t> play_count;
    // Opaque here: the parental-lock code decides its form.
    std::optional<std::string> parental_lock;
    bool operator==(const PlayerSettings&) const = default;
};

struct VideoSettings {
    static constexpr std::string_view kTypeName = "VideoSettings";
    std::optional<Resolution> resolution;
    std::optional<Resolution> sim_resolution;
    std::optional<Resolution> shell_resolution;
    std::optional<bool> full_screen;
    std::optional<std::string> window_mode;
    std::optional<bool> disable_vertical_sync;
    std::optional<std::uint8_t> detail_level;
    std::optional<float> render_scale;
    std::optional<std::int32_t> max_fps;
    std::optional<float> anisotropy;
    bool operator==(const VideoSettings&) const = default;
};

struct GraphicsSettings {
    static constexpr std::string_view kTypeName = "GraphicsSettings";
    std::optional<bool> glass_jar;
    std::optional<bool> hdr;
    std::optional<float> bloom;
    std::optional<bool> normal_maps;
    std::optional<float> normal_strength;
    std::optional<std::uint8_t> ssao;
    std::optional<float> ao_strength;
    std::optional<std::uint8_t> shadows;
    std::optional<bool> dynamic_lights;
    std::optional<float> dynamic_light_strength;
    std::optional<bool> show_fps;
    std::optional<float> hud_scale;
    bool operator==(const GraphicsSettings&) const = default;
};

struct AudioSettings {
    static constexpr std::string_view kTypeName = "AudioSettings";
    std::optional<float> master_volume;
    std::optional<float> music_volume;
    std::optional<float> sound_volume;
    bool operator==(const AudioSettings&) const = default;
};

struct InputSettings {
    static constexpr std::string_view kTypeName = "InputSettings";
    std::optional<float> mouse_sensitivity;
    std::optional<float> link_mouse_sensitivity;
    std::optional<float> mouse_scale;
    std::optional<bool> invert_mouse;
    std::optional<bool> reverse_steering;
    std::optional<std::uint8_t> aim_mode;
    std::optional<bool> auto_turn;
    bool operator==(const InputSettings&) const = default;
};

struct HostSettings {
    static constexpr std::string_view kTypeName = "HostSettings";
    std::optional<std::string> mission;
    std::optional<std::uint32_t> mode;
    std::optional<std::uint32_t> minutes;
    bool operator==(const HostSettings&) const = default;
};

struct NetSettings {
    static constexpr std::string_view kTypeName = "NetSettings";
    std::optional<std::string> master_server;
    std::optional<bool> port_mapping;
    std::optional<TextList> recent_servers;
    // A text, not a flag: the masters already added, comma-separated.
    std::optional<std::string> default_masters_added;
    bool operator==(const NetSettings&) const = default;
};

struct ServerSettings {
    static constexpr std::string_view kTypeName = "ServerSettings";
    std::optional<std::string> name;
    std::optional<std::uint16_t> port;
    std::optional<std::uint32_t> max_players;
    std::optional<std::string> password;
    // A text, not a flag: the word that decides the master listing.
    std::optional<std::string> display_on_master;
    std::optional<std::uint32_t> max_bots;
    std::optional<bool> replace_bots;
    std::optional<std::uint32_t> min_health_packs;
    std::optional<TextList> map_rotation;
    std::optional<bool> map_rotation_random;
    bool operator==(const ServerSettings&) const = default;
};

struct ModsSettings {
    static constexpr std::string_view kTypeName = "ModsSettings";
    std::optional<TextList> enabled;
    bool operator==(const ModsSettings&) const = default;
};

// One bot slot; its place in `Settings::bots` is its slot number.
struct BotSlot {
    static constexpr std::string_view kTypeName = "BotSlot";
    std::optional<std::string> tank;
    std::optional<std::string> name;
    std::optional<std::string> team;
    bool operator==(const BotSlot&) const = default;
};

struct Settings {
    PlayerSettings player;
    VideoSettings video;
    GraphicsSettings graphics;
    AudioSettings audio;
    InputSettings input;
    HostSettings host;
    NetSettings net;
    ServerSettings server;
    ModsSettings mods;
    std::vector<BotSlot> bots;
    // Ordered by the keys' bytes, which is the order the file is written in.
    std::map<std::string, PrefValue> other;
    bool operator==(const Settings&) const = default;
};

// --- The fields, listed once for the reader, the writer and the store
// conversion. `f(name, field)` runs for every field in declaration order;
// `field` is the std::optional member, const when the record is.

template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, PlayerSettings>
void for_each_field(S& s, F&& f) {
    f("name", s.name);
    f("tank", s.tank);
    f("team", s.team);
    f("unlock_baby_boss", s.unlock_baby_boss);
    f("play_count", s.play_count);
    f("parental_lock", s.parental_lock);
}

template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, VideoSettings>
void for_each_field(S& s, F&& f) {
    f("resolution", s.resolution);
    f("sim_resolution", s.sim_resolution);
    f("shell_resolution", s.shell_resolution);
    f("full_screen", s.full_screen);
    f("window_mode", s.window_mode);
    f("disable_vertical_sync", s.disable_vertical_sync);
    f("detail_level", s.detail_level);
    f("render_scale", s.render_scale);
    f("max_fps", s.max_fps);
    f("anisotropy", s.anisotropy);
}

template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, GraphicsSettings>
void for_each_field(S& s, F&& f) {
    f("glass_jar", s.glass_jar);
    f("hdr", s.hdr);
    f("bloom", s.bloom);
    f("normal_maps", s.normal_maps);
    f("normal_strength", s.normal_strength);
    f("ssao", s.ssao);
    f("ao_strength", s.ao_strength);
    f("shadows", s.shadows);
    f("dynamic_lights", s.dynamic_lights);
    f("dynamic_light_strength", s.dynamic_light_strength);
    f("show_fps", s.show_fps);
    f("hud_scale", s.hud_scale);
}

template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, AudioSettings>
void for_each_field(S& s, F&& f) {
    f("master_volume", s.master_volume);
    f("music_volume", s.music_volume);
    f("sound_volume", s.sound_volume);
}

template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, InputSettings>
void for_each_field(S& s, F&& f) {
    f("mouse_sensitivity", s.mouse_sensitivity);
    f("link_mouse_sensitivity", s.link_mouse_sensitivity);
    f("mouse_scale", s.mouse_scale);
    f("invert_mouse", s.invert_mouse);
    f("reverse_steering", s.reverse_steering);
    f("aim_mode", s.aim_mode);
    f("auto_turn", s.auto_turn);
}

template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, HostSettings>
void for_each_field(S& s, F&& f) {
    f("mission", s.mission);
    f("mode", s.mode);
    f("minutes", s.minutes);
}

template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, NetSettings>
void for_each_field(S& s, F&& f) {
    f("master_server", s.master_server);
    f("port_mapping", s.port_mapping);
    f("recent_servers", s.recent_servers);
    f("default_masters_added", s.default_masters_added);
}

template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, ServerSettings>
void for_each_field(S& s, F&& f) {
    f("name", s.name);
    f("port", s.port);
    f("max_players", s.max_players);
    f("password", s.password);
    f("display_on_master", s.display_on_master);
    f("max_bots", s.max_bots);
    f("replace_bots", s.replace_bots);
    f("min_health_packs", s.min_health_packs);
    f("map_rotation", s.map_rotation);
    f("map_rotation_random", s.map_rotation_random);
}

template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, ModsSettings>
void for_each_field(S& s, F&& f) {
    f("enabled", s.enabled);
}

template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, BotSlot>
void for_each_field(S& s, F&& f) {
    f("tank", s.tank);
    f("name", s.name);
    f("team", s.team);
}

// `f(name, section)` for the nine sections in declaration order.
template <typename S, typename F>
requires std::is_same_v<std::remove_const_t<S>, Settings>
void for_each_section(S& s, F&& f) {
    f("player", s.player);
    f("video", s.video);
    f("graphics", s.graphics);
    f("audio", s.audio);
    f("input", s.input);
    f("host", s.host);
    f("net", s.net);
    f("server", s.server);
    f("mods", s.mods);
}

// --- Reading

// One Resolution tuple: the optional name `Resolution`, "(", three unsigned
// 32-bit integers, ")". Fewer elements fail naming "tuple struct Resolution
// with 3 elements".
ron::ReadResult<Resolution> read_resolution_tuple(ron::Reader& reader);

// The whole text of settings.ron into the record. No extension is on unless
// the text switches it on; nesting is limited to 128 levels; only blanks and
// comments may follow the root.
kr::Result<Settings, ron::Error> read_settings_record(std::string_view text);

// read_settings_record with the error as text: its position and message.
kr::Result<Settings> load_settings_file(std::string_view text);
kr::Result<Settings> parse_settings_text(std::string_view text);

// --- Writing

// The record into a writer configured by ron::user_file_config(). Empty
// sections, an empty `bots` and an empty `other` are left out.
kr::Status write_settings_struct(const Settings& settings, ron::Writer& writer);

// The whole file: the writer's declaration line, the comment line "// " and
// the header, the record, a final LF.
std::string save_settings_file(const Settings& settings, std::string_view header);
// The same text, or the writer's error. The file on disk is written from
// this: a failed writer must not replace the settings with a header alone.
kr::Result<std::string> render_settings_file(const Settings& settings, std::string_view header);

// The header every settings.ron carries.
inline constexpr std::string_view kSettingsHeader =
    "Korvel settings (keys: docs/layout.md \u00a7 Settings).";
std::string save_settings_text(const Settings& settings);

}  // namespace kr::shell
