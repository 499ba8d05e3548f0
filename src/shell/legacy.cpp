/*
 * Turns a script of global assignments into settings, line by line, and finds which scripts are
 * there to import. read_assignment has map_legacy_key choose the key and drops the line when there
 * is none; only then is the value read, quoted or unquoted, and stored. The name rules run from
 * the most exact to the most general, so their order decides the result when several could match.
 * The tables are constant and no state is kept between calls. The file functions at the end work
 * on lists of names and texts paired by position.
 */
#include "shell/legacy.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

#include "assets/layout.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "ron/reader.h"
#include "shell/setting_text.h"

namespace kr::shell {
namespace {

// In ascending order of the name ignoring ASCII case. The lookup scans it
// from the top, so should two rows ever match the same name the first wins.
constexpr LegacyKeyRow kKeyTable[] = {
    {"$pref::Audio::channelVolume2", "audio.sound_volume"},
    {"$pref::Audio::channelVolume4", "audio.music_volume"},
    {"$pref::Audio::driver", "audio.driver"},
    {"$pref::Audio::environmentEnabled", "audio.environment_enabled"},
    {"$pref::Audio::forceMaxDistanceUpdate", "audio.force_max_distance_update"},
    {"$pref::Audio::masterVolume", "audio.master_volume"},
    {"$pref::ChatHudLength", "hud.chat_length"},
    {"$pref::Client::parentalLock", "player.parental_lock"},
    {"$pref::Graphics::aoStrength", "graphics.ao_strength"},
    {"$pref::Graphics::bloom", "graphics.bloom"},
    {"$pref::Graphics::dynamicLights", "graphics.dynamic_lights"},
    {"$pref::Graphics::dynamicLightStrength", "graphics.dynamic_light_strength"},
    {"$pref::Graphics::glassJar", "graphics.glass_jar"},
    {"$pref::Graphics::hdr", "graphics.hdr"},
    {"$pref::Graphics::normalMaps", "graphics.normal_maps"},
    {"$pref::Graphics::normalStrength", "graphics.normal_strength"},
    {"$pref::Graphics::shadows", "graphics.shadows"},
    {"$pref::Graphics::showFps", "graphics.show_fps"},
    {"$pref::Graphics::ssao", "graphics.ssao"},
    {"$pref::Host::Minutes", "host.minutes"},
    {"$pref::Host::Mission", "host.mission"},
    {"$pref::Host::Mode", "host.mode"},
    {"$pref::Hud::scale", "graphics.hud_scale"},
    {"$pref::HudMessageLogSize", "hud.message_log_size"},
    {"$pref::Input::aimMode", "input.aim_mode"},
    {"$pref::Input::invertMouse", "input.invert_mouse"},
    {"$pref::Input::JoystickEnabled", "input.joystick_enabled"},
    {"$pref::Input::KeyboardEnabled", "input.keyboard_enabled"},
    {"$pref::Input::KeyboardTurnSpeed", "input.keyboard_turn_speed"},
    {"$pref::Input::LinkMouseSensitivity", "input.link_mouse_sensitivity"},
    {"$pref::Input::MouseEnabled", "input.mouse_enabled"},
    {"$pref::Input::mouseScale", "input.mouse_scale"},
    {"$pref::Input::mouseSensitivity", "input.mouse_sensitivity"},
    {"$pref::Input::reverseSteering", "input.reverse_steering"},
    {"$pref::Interior::lockArrays", "interior.lock_arrays"},
    {"$pref::Master0", "net.master0"},
    {"$Pref::Net::LagThreshold", "net.lag_threshold"},
    {"$pref::Net::MasterServer", "net.master_server"},
    {"$pref::Net::PortMapping", "net.port_mapping"},
    {"$pref::Net::RecentServers", "net.recent_servers"},
    {"$pref::OpenGL::anisotropy", "video.anisotropy"},
    {"$pref::OpenGL::disableARBTextureCompression", "opengl.disable_arb_texture_compression"},
    {"$pref::OpenGL::disableEXTCompiledVertexArray", "opengl.disable_ext_compiled_vertex_array"},
    {"$pref::OpenGL::disableSubImage", "opengl.disable_sub_image"},
    {"$pref::OpenGL::force16BitTexture", "opengl.force_16bit_texture"},
    {"$pref::OpenGL::forcePalettedTexture", "opengl.force_paletted_texture"},
    {"$pref::OpenGL::gammaCorrection", "opengl.gamma_correction"},
    {"$pref::OpenGL::maxHardwareLights", "opengl.max_hardware_lights"},
    {"$pref::OpenGL::maxTextureDim", "opengl.max_texture_dim"},
    {"$pref::OpenGL::mipReduction", "opengl.mip_reduction"},
    {"$pref::OpenGL::noDrawArraysAlpha", "opengl.no_draw_arrays_alpha"},
    {"$pref::OpenGL::noEnvColor", "opengl.no_env_color"},
    {"$pref::OpenGL::skyMipReduction", "opengl.sky_mip_reduction"},
    {"$pref::Particle::detailAdjust", "particle.detail_adjust"},
    {"$pref::playCount", "player.play_count"},
    {"$pref::player::lastServerMessage", "player.last_server_message"},
    {"$pref::Player::Name", "player.name"},
    {"$pref::Player::tankSelection", "player.tank"},
    {"$pref::Player::team", "player.team"},
    {"$pref::Player::unlockBabyBoss", "player.unlock_baby_boss"},
    {"$pref::sceneLighting::cacheLighting", "lighting.cache_lighting"},
    {"$pref::sceneLighting::cacheSize", "lighting.cache_size"},
    {"$pref::sceneLighting::purgeMethod", "lighting.purge_method"},
    {"$pref::sceneLighting::terrainGenerateLevel", "lighting.terrain_generate_level"},
    {"$Pref::Server::BanTime", "server.ban_time"},
    {"$Pref::Server::ConnectionError", "server.connection_error"},
    {"$Pref::Server::DisplayOnMaster", "server.display_on_master"},
    {"$Pref::Server::FloodProtectionEnabled", "server.flood_protection_enabled"},
    {"$Pref::Server::KickBanTime", "server.kick_ban_time"},
    {"$Pref::Server::LagCompensation", "server.lag_compensation"},
    {"$pref::Server::MaxBots", "server.max_bots"},
    {"$Pref::Server::MaxChatLen", "server.max_chat_len"},
    {"$Pref::Server::MaxPlayers", "server.max_players"},
    {"$Pref::Server::MinHealthPacks", "server.min_health_packs"},
    {"$Pref::Server::Name", "server.name"},
    {"$Pref::Server::Password", "server.password"},
    {"$Pref::Server::Port", "server.port"},
    {"$pref::Server::ReplaceBots", "server.replace_bots"},
    {"$pref::shell::fadeTime", "shell.fade_time"},
    {"$pref::shell::transDelay", "shell.trans_delay"},
    {"$pref::Tank::autoTurn", "input.auto_turn"},
    {"$pref::Terrain::dynamicLights", "terrain.dynamic_lights"},
    {"$pref::Terrain::screenError", "terrain.screen_error"},
    {"$pref::Terrain::texDetail", "terrain.tex_detail"},
    {"$pref::Terrain::useSmall", "terrain.use_small"},
    {"$pref::TS::detailAdjust", "shapes.detail_adjust"},
    {"$pref::TS::fogTexture", "shapes.fog_texture"},
    {"$pref::TS::ShadowDetail", "shapes.shadow_detail"},
    {"$pref::TS::skipFirstFog", "shapes.skip_first_fog"},
    {"$pref::TS::skipRenderDLs", "shapes.skip_render_dls"},
    {"$pref::Unix::OpenALFrequency", "unix.openal_frequency"},
    {"$pref::Video::allowD3D", "video.allow_d3d"},
    {"$pref::Video::allowOpenGL", "video.allow_opengl"},
    {"$pref::Video::appliedPref", "video.applied_pref"},
    {"$pref::Video::clipHigh", "video.clip_high"},
    {"$pref::Video::deleteContext", "video.delete_context"},
    {"$pref::Video::detailLevel", "video.detail_level"},
    {"$pref::Video::disableVerticalSync", "video.disable_vertical_sync"},
    {"$pref::Video::displayDevice", "video.display_device"},
    {"$pref::Video::fullScreen", "video.full_screen"},
    {"$pref::Video::maxFps", "video.max_fps"},
    {"$pref::Video::monitorNum", "video.monitor_num"},
    {"$pref::Video::only16", "video.only16"},
    {"$pref::Video::preferOpenGL", "video.prefer_opengl"},
    {"$pref::Video::profiledRenderer", "video.profiled_renderer"},
    {"$pref::Video::profiledVendor", "video.profiled_vendor"},
    {"$pref::Video::profileVersion", "video.profile_version"},
    {"$pref::Video::renderScale", "video.render_scale"},
    {"$pref::Video::resolution", "video.resolution"},
    {"$pref::Video::SafeModeOn", "video.safe_mode_on"},
    {"$pref::Video::shellResolution", "video.shell_resolution"},
    {"$pref::Video::simResolution", "video.sim_resolution"},
    {"$pref::Video::windowMode", "video.window_mode"},
    {"$pref::visibleDistanceMod", "video.visible_distance_mod"},
};
// A row added or dropped has to be met by the number here and in the header. The scan in
// map_legacy_key does not depend on the sort order, but callers of legacy_key_table are promised
// it.
static_assert(std::size(kKeyTable) == 114);

// The rest of the name is copied with its case and punctuation untouched: $solohi::name0 becomes
// hiscores.name0, the form that legacy_field_key in the high-score code asks for.
constexpr LegacyPrefix kCopyRestPrefixes[] = {
    {"$playerList::", "players."},
    {"$solohi::", "hiscores."},
    {"$krProgress::", "progress."},
};

// Only a rest of digits counts, so "$pref::Server::BotName3" can never be
// taken for bot slot "Name3".
constexpr LegacyPrefix kNumberedPrefixes[] = {
    {"$pref::Server::BotName", "server.bot_name."},
    {"$pref::Server::BotTeam", "server.bot_team."},
    {"$pref::Server::Bot", "server.bot."},
    {"$pref::Audio::channelVolume", "audio.channel_volume."},
};

// Two sections change their name on the way, ts to shapes and scenelighting to lighting; the
// others keep it. A section that is not listed ends up under "misc.".
constexpr LegacySection kSections[] = {
    {"player", "player"},     {"video", "video"},       {"graphics", "graphics"},
    {"audio", "audio"},       {"input", "input"},       {"host", "host"},
    {"net", "net"},           {"server", "server"},     {"opengl", "opengl"},
    {"ts", "shapes"},         {"terrain", "terrain"},   {"scenelighting", "lighting"},
    {"shell", "shell"},       {"unix", "unix"},         {"tank", "tank"},
    {"particle", "particle"}, {"interior", "interior"}, {"hud", "hud"},
    {"client", "client"},
};
static_assert(std::size(kSections) == 19);

constexpr std::string_view kPrefPrefix = "$pref::";

// Empty text is not digits, so a bare $pref::Server::Bot with no number after it fails the
// numbered rule and goes on to the generic one.
bool is_digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!is_ascii_digit(c)) {
            return false;
        }
    }
    return true;
}

// A decimal integer with an optional sign that fits in 32 signed bits; a sign
// alone is not one.
std::optional<std::int32_t> parse_script_int(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    // 2^31 is the largest magnitude any 32-bit value has; stop past it so a
    // long run of digits cannot overflow the accumulator.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!is_ascii_digit(text[i])) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit) {
            return std::nullopt;
        }
    }
    // The sign decides about 2^31 itself: -2147483648 fits, while 2147483648 gets through the loop
    // and is turned away below, after which unquoted_value reads it as a Float.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// A test of characters and not of form: 1.5e3 passes, but so do a lone - and 1-2, which are then
// left to the lenient parser. Empty text passes too, so unquoted_value has to rule it out first.
bool is_number_like(std::string_view text) {
    for (const char c : text) {
        if (!is_ascii_digit(c) && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
            return false;
        }
    }
    return true;
}

SettingValue unquoted_value(std::string_view text) {
    // Semicolons go first and blanks second, so that "5 ;" ends as 5. The caller has trimmed the
    // value, which puts a closing semicolon at the very end.
    while (!text.empty() && text.back() == ';') {
        text.remove_suffix(1);
    }
    text = ron::trim_white_space(text);
    if (text.empty()) {
        return SettingValue::Text{};
    }
    // The integer test has to come first, because 12 is number-like too and would otherwise become
    // a Float. Text that it refuses, such as 3000000000 or 0.5, falls through to the Float test.
    if (const auto number = parse_script_int(text)) {
        return SettingValue::Int{*number};
    }
    if (is_number_like(text)) {
        return SettingValue::Float{static_cast<float>(platform::parse_number_lenient(text))};
    }
    return SettingValue::Text{std::string(text)};
}

// `text` starts after the opening quote. The value ends at the first quote
// that no backslash escapes, or at the end when the script forgot to close it.
SettingValue quoted_value(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != '"') {
        // A backslash takes the character after it along, so in a\"b" the scan passes the first
        // quote and stops at the second. A backslash that ends the text counts alone, which keeps
        // end from running past the size.
        end += text[end] == '\\' && end + 1 < text.size() ? 2 : 1;
    }
    // Escapes are resolved after the cut; doing it before would make an escaped quote look like
    // the closing one. Whatever follows the closing quote, such as the semicolon, is dropped.
    return SettingValue::Text{unescape_script_text(text.substr(0, end))};
}

void read_assignment(Vars& vars, std::string_view line) {
    line = ron::trim_white_space(line);
    if (line.empty() || line.front() != '$') {
        return;
    }
    const std::string_view rest = line.substr(1);
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos) {
        return;
    }
    // The $ is put back because map_legacy_key and its tables expect it; blanks between the $ and
    // the name are lost on the way, as are those before the equals sign.
    std::string name = "$";
    name += ron::trim_white_space(rest.substr(0, equals));
    const auto key = map_legacy_key(name);
    if (!key) {
        return;
    }
    const std::string_view value = ron::trim_white_space(rest.substr(equals + 1));
    // A quoted value stays Text even when it looks like a number: "5" in quotes is not an Int,
    // while a bare 5 is.
    if (!value.empty() && value.front() == '"') {
        store_setting(vars, *key, quoted_value(value.substr(1)));
    } else {
        store_setting(vars, *key, unquoted_value(value));
    }
}

}  // namespace

std::span<const LegacyKeyRow> legacy_key_table() {
    return kKeyTable;
}
std::span<const LegacySection> legacy_section_table() {
    return kSections;
}

std::optional<std::string> legacy_generic_key(std::string_view name) {
    if (!starts_with_ignore_ascii_case(name, kPrefPrefix)) {
        return std::nullopt;
    }
    const std::vector<std::string> parts = split_at_double_colon(name.substr(kPrefPrefix.size()));
    // One bad part rejects the whole name: an empty one, or one with a character such as a dot,
    // which in the key would look like the break between section and field.
    for (const std::string& part : parts) {
        if (part.empty()) {
            return std::nullopt;
        }
        for (const char c : part) {
            if (!is_ascii_word_char(c)) {
                return std::nullopt;
            }
        }
    }
    // With one part there is no field, so even a known section name goes under "misc.":
    // $pref::audio becomes misc.audio.
    if (parts.size() == 1) {
        return "misc." + snake_case(parts[0]);
    }
    // The parts after the first are joined into one field with underscores, so the key has a
    // single dot however deep the name goes: $pref::video::a::b becomes video.a_b.
    std::string field;
    const std::vector<std::string> pieces =
        snake_case_pieces(std::vector<std::string>(parts.begin() + 1, parts.end()));
    for (const std::string& piece : pieces) {
        if (!field.empty()) {
            field += '_';
        }
        field += piece;
    }
    for (const LegacySection& section : kSections) {
        if (equals_ignore_ascii_case(parts[0], section.name)) {
            return std::string(section.key_section) + "." + field;
        }
    }
    // An unknown section is kept at the front of the field, so that equal field names from two
    // such sections stay apart: $pref::foo::bar becomes misc.foo_bar.
    return "misc." + snake_case(parts[0]) + "_" + field;
}

std::optional<std::string> map_legacy_key(std::string_view name) {
    // The exact table comes first because later rules match some of its names too:
    // $pref::Audio::channelVolume2 is audio.sound_volume here, though the numbered rule would make
    // it audio.channel_volume.2, as it does with 3.
    for (const LegacyKeyRow& row : kKeyTable) {
        if (equals_ignore_ascii_case(name, row.name)) {
            return std::string(row.key);
        }
    }
    for (const LegacyPrefix& p : kCopyRestPrefixes) {
        // The name has to be longer than the prefix, since an empty rest would give a key that
        // ends in a dot.
        if (name.size() > p.prefix.size() && starts_with_ignore_ascii_case(name, p.prefix)) {
            return std::string(p.key_prefix) + std::string(name.substr(p.prefix.size()));
        }
    }
    for (const LegacyPrefix& p : kNumberedPrefixes) {
        // The digits are copied as text, so leading zeros stay: $pref::Server::Bot07 becomes
        // server.bot.07. A name whose rest is not all digits tries the next prefix and at last the
        // generic rule.
        if (starts_with_ignore_ascii_case(name, p.prefix) &&
            is_digits(name.substr(p.prefix.size()))) {
            return std::string(p.key_prefix) + std::string(name.substr(p.prefix.size()));
        }
    }
    return legacy_generic_key(name);
}

Vars parse_legacy_script_vars(std::string_view text) {
    Vars vars;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // This is fixed before end is moved back over a carriage return, so it lands after the
        // newline either way. It is always past start, which is what makes the loop finish.
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) {
            end = text.size();
        } else if (end > start && text[end - 1] == '\r') {
            --end;
        }
        read_assignment(vars, text.substr(start, end - start));
        start = next;
    }
    return vars;
}

std::vector<std::optional<std::string>> read_legacy_texts(const std::vector<std::string>& names,
                                                          const UserDirFiles& files) {
    std::vector<std::optional<std::string>> texts;
    texts.reserve(names.size());
    for (const std::string& name : names) {
        if (const auto bytes = files.read_text(name)) {
            texts.emplace_back(assets::latin1_to_string(*bytes));
        } else {
            // A missing file still takes a place, so texts[i] goes on belonging to names[i];
            // found_legacy_sources relies on it.
            texts.emplace_back();
        }
    }
    return texts;
}

std::vector<std::string> found_legacy_sources(const std::vector<std::string>& names,
                                              const std::vector<std::optional<std::string>>& texts,
                                              std::size_t n) {
    std::vector<std::string> found;
    // The least of the three keeps both lookups in range: with 3 names, 2 texts and n at 5, only
    // the first two are looked at.
    const std::size_t count = std::min({names.size(), texts.size(), n});
    for (std::size_t i = 0; i < count; ++i) {
        // The test is for presence and not content, so a file that was read but is empty counts as
        // found.
        if (texts[i]) {
            found.push_back(names[i]);
        }
    }
    return found;
}

std::vector<std::string> names_of_found_files(
    const std::vector<std::string>& names, const std::vector<std::optional<std::string>>& texts) {
    // With n at the full length the limit has no effect, though a shorter list of texts still ends
    // the search early.
    return found_legacy_sources(names, texts, names.size());
}

}  // namespace kr::shell
