/*
 * Turns the command line and the stored settings into a running server or client, in one fixed
 * sequence. legacy_boot_script fills a single settings store in layers, with later writes
 * replacing earlier ones: start-up preferences, defaults, the settings file, command-line
 * overrides, then the preference files. After that it calls start_dedicated or start_client, which
 * read that store and the BootState fields filled on the way. The order is therefore part of the
 * behavior: a step moved forward reads values that a later layer has yet to replace.
 */
#include "engine/console/boot_script.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/data/def_convert.h"
#include "engine/client/client_connect.h"
#include "engine/console/legacy_commands.h"
#include "engine/console/video_mode.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_mission.h"
#include "engine/host/host_user_files.h"
#include "engine/host/lending.h"
#include "engine/world/gamedata.h"
#include "game/random.h"
#include "gameplay/binds_load.h"
#include "gameplay/mode_names.h"
#include "gameplay/server_start.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/ports.h"
#include "shell/legacy_args.h"
#include "shell/setting_keys.h"
#include "shell/settings_file.h"
#include "shell/user_dir.h"
#include "shell/user_file_text.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

namespace fs = std::filesystem;
using shell::kProductName;

// One bot's three texts; write_server_defaults spreads them over the keys server.bot.N,
// server.bot_name.N and server.bot_team.N. The pointers refer to string literals, so they stay
// valid for the whole run.
struct BotDefault {
    const char* tank;
    const char* name;
    const char* team;
};

// The position in this array is the slot number in the setting keys, so reordering the rows moves
// bots to other keys. server.max_bots is written as its own literal 6 and does not follow this
// array's size.
constexpr std::array<BotDefault, 6> kBotRoster = {{
    {"GoldHeavyTank", "Hum [Bot]", "GreenTeam"},
    {"SilverMediumTank", "Tom [Bot]", "GreenTeam"},
    {"BronzeLightTank", "Mal [Bot]", "GreenTeam"},
    {"GoldLightTank", "Ri [Bot]", "BlueTeam"},
    {"SilverMediumTank", "Gul [Bot]", "BlueTeam"},
    {"BronzeHeavyTank", "Gum [Bot]", "BlueTeam"},
}};

// The value is kept as text so that one table can hold whole numbers and fractions; the stored
// form is picked later, by parse_tank_setting.
struct TextDefault {
    const char* key;
    const char* value;
};

// Stored typed: "1" as an integer, "0.7" as a float.
constexpr std::array<TextDefault, 20> kClientDefaults = {{
    {"graphics.glass_jar", "1"},
    {"graphics.hdr", "1"},
    {"graphics.bloom", "0.7"},
    {"graphics.normal_maps", "1"},
    {"graphics.normal_strength", "0.2"},
    {"graphics.ssao", "1"},
    {"graphics.ao_strength", "0.5"},
    {"graphics.dynamic_lights", "1"},
    {"graphics.dynamic_light_strength", "1"},
    {"graphics.shadows", "1"},
    {"graphics.show_fps", "1"},
    {"graphics.hud_scale", "0.75"},
    {"input.aim_mode", "1"},
    {"input.invert_mouse", "0"},
    {"input.reverse_steering", "0"},
    {"input.mouse_sensitivity", "0.25"},
    {"video.disable_vertical_sync", "0"},
    {"video.detail_level", "2"},
    {"video.max_fps", "0"},
    {"net.port_mapping", "1"},
}};

// Words that requested_mission_of lets through in place of a mission name. A word longer than 15
// characters added here would never match, because is_mission_set_name turns such texts away
// first.
constexpr std::array<std::string_view, 5> kMissionSets = {"red", "all", "blue", "moon", "green"};

void log(ConsoleLog& console, std::string_view text, LogLevel level = LogLevel::normal) {
    console_log(console, level, text);
}

// Stores the text form whatever the text looks like: a command-line override of 5 is kept as the
// text "5", unlike the client defaults, which are typed.
void set_text(shell::Vars& vars, std::string_view key, std::string text) {
    shell::set_setting_value(vars, key, shell::TextForm{std::move(text)});
}

void set_int(shell::Vars& vars, std::string_view key, std::int32_t value) {
    shell::set_setting_value(vars, key, shell::IntForm{value});
}

// Writes every key without looking at what is there, so it has to run before the settings file is
// loaded; run later, it would replace the user's choices with the defaults.
void write_server_defaults(shell::Vars& vars) {
    const std::string product(kProductName);
    set_text(vars, "server.display_on_master", "Always");
    set_text(vars, "server.name", product + " Server");
    set_text(vars, "server.connection_error",
             "You do not have the correct version of " + product +
                 " or the game data needed to connect to this server, please contact the server "
                 "operator to obtain the latest version of this game.");
    set_int(vars, "server.port", platform::kDefaultGamePort);
    set_text(vars, "server.password", "");
    set_int(vars, "server.max_players", 10);
    set_int(vars, "server.flood_protection_enabled", 1);
    set_int(vars, "server.max_chat_len", 120);
    set_int(vars, "server.max_bots", 6);
    set_int(vars, "server.replace_bots", 1);
    // Slots count from 0: the first row gives server.bot.0 = GoldHeavyTank, server.bot_name.0 =
    // "Hum [Bot]" and server.bot_team.0 = GreenTeam.
    for (std::size_t slot = 0; slot < kBotRoster.size(); ++slot) {
        const std::string n = std::to_string(slot);
        set_text(vars, "server.bot." + n, kBotRoster[slot].tank);
        set_text(vars, "server.bot_name." + n, kBotRoster[slot].name);
        set_text(vars, "server.bot_team." + n, kBotRoster[slot].team);
    }
    // These are written for a dedicated server as well; nothing here looks at the role.
    for (const TextDefault& d : kClientDefaults) {
        shell::set_setting_value(vars, d.key, parse_tank_setting(d.value));
    }
}

// The resolution the shell was last shown at is the one the window opens
// with. Nothing is copied when it was never set, so that an empty value does
// not blank a resolution settings.ron gives.
void copy_shell_resolution(shell::Vars& vars) {
    if (const shell::SettingValue* value =
            shell::find_setting_value(vars, "video.shell_resolution")) {
        // The value found lies inside the same store that the next call writes to, and that call
        // may add an entry. A copy taken first does not depend on where the entries end up.
        shell::SettingValue copy = *value;
        shell::set_setting_value(vars, "video.resolution", std::move(copy));
    }
}

// The whole word must match, with ASCII case ignored: "RED" is a set name, "reds" is not.
bool is_mission_set_name(std::string_view text) {
    if (text.size() > 15) {
        return false;
    }
    for (const std::string_view set : kMissionSets) {
        if (equals_ignore_ascii_case(text, set)) {
            return true;
        }
    }
    return false;
}

// A set name comes back exactly as typed ("Red" stays "Red") and is never looked up as a file. Any
// other text is resolved against the asset folder and the folders of the mods, passed in the order
// the mods are listed.
std::string requested_mission_of(const HostContext& host, const std::string& typed) {
    if (is_mission_set_name(typed)) {
        return typed;
    }
    std::vector<fs::path> mod_dirs;
    for (const assets::ModRecord& mod : host.data.assets.mods) {
        mod_dirs.push_back(mod.dir);
    }
    Result<std::string> resolved =
        resolve_mission_name(host.data.asset_dir.string(), typed, mod_dirs);
    // A name that does not resolve is kept: the mission start reports it.
    return resolved ? std::move(*resolved) : typed;
}

// Without a mission the server role is still set and the start-up still counts as successful: only
// a log line tells of it, and no mission is started.
void start_dedicated(HostContext& host) {
    log(host.console.log, "\n--------- Starting Dedicated Server ---------");
    change_server_state(host.rules).dedicated = true;
    if (host.console.boot.requested_mission.empty()) {
        log(host.console.log, "No mission specified (use --mission MISSION)");
        return;
    }
    HostRulesHooks hooks(host);
    // The callback below works on its own copy of the name, so it does not depend on the boot
    // state while the rules run with hooks into the host.
    const std::string mission = host.console.boot.requested_mission;
    // The server state is handed out for the length of the callback. Code inside it must use the
    // state and hooks it is given and not read the state through host.rules, which counts as lent
    // meanwhile.
    lend_server_state_or_stop(host.rules, hooks,
                              [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                  gameplay::start_from_command_line(state, h, mission);
                              });
}

// The typed alternatives have fixed class names; a generic object carries its own. An alternative
// added to the variant needs a branch here, as the final std::get throws for anything but Generic.
std::string_view sound_class_name(const assets::ClientObject& object) {
    if (std::holds_alternative<assets::ClientSoundDesc>(object)) {
        return "SoundDescDef";
    }
    if (std::holds_alternative<assets::ClientSound>(object)) {
        return "SoundDef";
    }
    if (std::holds_alternative<assets::MusicDef>(object)) {
        return "MusicDef";
    }
    return std::get<assets::Generic>(object).class_name;
}

// The reference points into the object and is good only as long as the object lives. The lambda's
// written return type matters: without it the name would be returned as a temporary copy.
const std::string& sound_object_name(const assets::ClientObject& object) {
    return std::visit([](const auto& o) -> const std::string& { return o.name; }, object);
}

// Goes through the setting's text, so a volume stored as text, integer or float is read in the
// same way.
float lenient_setting(const shell::Vars& vars, std::string_view key) {
    return static_cast<float>(platform::parse_number_lenient(shell::get_setting_string(vars, key)));
}

}  // namespace

// For a clock at 5,000,000.25 s, the product 5,000,000,000 wraps to 705,032,704 and the 250 ms are
// added, giving 705,032,954. The whole seconds are subtracted before the second cast, so the
// millisecond part stays within 0 to 999.
std::uint32_t boot_random_seed(std::chrono::system_clock::time_point now) {
    const auto since = now.time_since_epoch();
    if (since.count() < 0) {
        return 0;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return static_cast<std::uint32_t>(seconds.count()) * 1000u +
           static_cast<std::uint32_t>(nanos.count() / 1000000);
}

bool legacy_boot_script(HostContext& host) {
    const shell::LegacyArgs args = shell::legacy_command_line(host.console.game_args);
    // Set ahead of the first log line here, so the whole start-up is logged under the chosen mode;
    // without the argument the mode is 0.
    host.console.log.log_mode = static_cast<std::uint32_t>(args.log_mode.value_or(0));
    apply_boot_prefs(host.user.vars);
    write_server_defaults(host.user.vars);
    if (host.user.dir) {
        std::error_code ec;
        // Only a name that is really missing counts as absent. symlink_status does not follow
        // links, so a link that leads nowhere counts as present, and so does a file whose check
        // fails for another reason. Without a user folder the flag keeps its value.
        host.console.boot.settings_file_absent =
            fs::symlink_status(*host.user.dir / shell::kSettingsFileName, ec).type() ==
            fs::file_type::not_found;
    }
    host_load_settings(host.user, host.console.log);
    // A host given its own sockets (a test's) keeps away from real masters.
    if (!host.session.block.transport_factory) {
        shell::add_default_masters(host.user.vars);
    }
    copy_shell_resolution(host.user.vars);
    // Overrides come after the settings file so that they win over it; the preference files are
    // loaded later still.
    for (const auto& [key, value] : args.setting_overrides) {
        set_text(host.user.vars, key, value);
    }
    for (const std::string& file : args.prefs_files) {
        load_prefs_file(host.user, host.console.log, host.data.assets, file);
    }
    if (args.dedicated) {
        change_server_state(host.rules).dedicated = true;
    }
    if (args.mission) {
        host.console.boot.requested_mission = requested_mission_of(host, *args.mission);
    }
    if (args.game) {
        change_server_state(host.rules).legacy_game_mode =
            gameplay::parse_legacy_game_mode(*args.game);
    }
    if (args.connect) {
        host.console.boot.connect_address = *args.connect;
    }
    // Bad arguments are reported but do not stop the start-up; asking for help is the one thing
    // that does.
    for (const std::string& error : args.errors) {
        log(host.console.log, error, LogLevel::error);
    }

    if (args.help) {
        log(host.console.log,
            std::string(kProductName) + " command line options:\n" +
                std::string(shell::legacy_help_table()),
            LogLevel::error);
    } else {
        const std::string product(kProductName);
        log(host.console.log, "--------- Initializing MOD: Common ---------");
        // Seeded before either role starts, because start_dedicated can begin a mission at once
        // and that mission would otherwise draw from a state not yet seeded.
        game::seed_gameplay_random(host.rules.match.rules_random_state,
                                   boot_random_seed(std::chrono::system_clock::now()));
        log(host.console.log, "--------- Initializing MOD: " + product + " ---------");
        log(host.console.log, "\n--------- Initializing " + product + ": Server ---------");
        if (args.dedicated) {
            start_dedicated(host);
        } else {
            start_client(host);
        }
    }

    // Logged after the role has started, so these lines stand at the end of the start-up output.
    for (const std::string& unknown : args.unknown_args) {
        log(host.console.log, "%Error: Unkown command line argument: " + unknown, LogLevel::error);
    }
    return !args.help;
}

// The order is video, sound output, sound definitions, key bindings, user files, and last the
// connection, so that a join begins with the client already set up.
void start_client(HostContext& host) {
    log(host.console.log,
        "--------- Initializing " + std::string(kProductName) + ": Client ---------");
    change_server_state(host.rules).dedicated = false;
    // Copied a second time because the overrides and preference files handled since the first copy
    // may have changed the shell resolution, and init_video_mode reads the settings next.
    copy_shell_resolution(host.user.vars);
    init_video_mode(host.frame, host.user.vars, host.console.log, kProductName);
    host.console.key_functions.screenshot_counter = 0.0f;
    host.console.boot.dialogs_capture_mouse = true;

    audio::AudioBackend* audio = host.audio.get();
    // The interface may be null on a host without sound, so each use below checks it. An output
    // that is already open is closed before the driver setting decides whether to open one again.
    if (audio != nullptr) {
        audio->close_output();
    }
    log(host.console.log, "");
    log(host.console.log, "OpenAL Driver Init:");
    const std::string driver = shell::get_setting_string(host.user.vars, "audio.driver");
    log(host.console.log, driver);
    // Any other driver name leaves the output closed without an error line.
    if (equals_ignore_ascii_case(driver, "OpenAL")) {
        if (audio == nullptr || !audio->open_output()) {
            log(host.console.log, "   Failed to initialize driver.", LogLevel::error);
        }
    }
    // Gives empty text without an audio interface, so the four lines below are logged either way.
    const auto answer = [&](std::string_view key) {
        return audio != nullptr ? audio->get_string(key) : std::string();
    };
    log(host.console.log, "   Vendor: " + answer("AL_VENDOR"));
    log(host.console.log, "   Version: " + answer("AL_VERSION"));
    log(host.console.log, "   Renderer: " + answer("AL_RENDERER"));
    log(host.console.log, "   Extensions: " + answer("AL_EXTENSIONS"));
    // Depends on the interface being there, not on its output being open: the volumes are also set
    // after a failed open. Channels are numbered from 1 to 8.
    if (audio != nullptr) {
        audio->set_listener_gain(1, lenient_setting(host.user.vars, "audio.master_volume"));
        for (std::uint32_t channel = 1; channel <= 8; ++channel) {
            audio->set_channel_volume(
                channel, lenient_setting(host.user.vars, shell::channel_volume_key(channel)));
        }
    }
    log(host.console.log, "");

    register_boot_sounds(host.data, host.console.log, host.audio.get(), "interface");
    // Records that the registration step has run, not that it succeeded: register_boot_sounds
    // returns nothing and only logs a list that does not read.
    host.console.boot.interface_sounds_registered = true;
    host.console.boot.music_list_registered = true;
    register_boot_sounds(host.data, host.console.log, host.audio.get(), "music");

    // Has to outlive load_key_binds, since the sources hold a plain pointer to it; the pointer is
    // null when the host has no user folder.
    std::optional<shell::UserDir> user_files;
    if (host.user.dir) {
        user_files.emplace(*host.user.dir);
    }
    const gameplay::KeyBindsSources sources{host.data.asset_dir,
                                            user_files ? &*user_files : nullptr, std::nullopt};
    const gameplay::KeyBindsLoadReport binds =
        gameplay::load_key_binds(host.console.action_maps, sources,
                                 gameplay::program_bind_conditions(host.frame.platform_name));
    for (const std::string& line : binds.error_lines) {
        log(host.console.log, line, LogLevel::error);
    }
    for (const std::string& notice : binds.notices) {
        log(host.console.log, notice, LogLevel::warning);
    }
    // Every load of the bindings puts the camera back to its field of view
    // of 90 degrees, which also scales the mouse steps.
    host.console.key_functions.camera_fov = shell::SettingValue(shell::IntForm{90});
    host_load_user_files(host.user, host.console.log);

    // A local game that is not a campaign level takes any free port.
    if (read_server_state(host.rules).solo_campaign == std::optional<bool>(false)) {
        host.session.block.requested_port = 0;
    }
    HostDialogEffects dialog_effects(host);
    bump_play_count(host.user.vars, host.legacy, dialog_effects);
    if (!host.console.boot.connect_address.empty()) {
        // An empty team: the server gives the player its default team.
        (void)join_remote_server(
            host.link, host.client, host.loading, host.user,
            {host.console.boot.connect_address, "",
             shell::get_setting_string(host.user.vars, "player.name"), std::string()});
    }
}

void register_boot_sounds(const DataPart& data, ConsoleLog& console, audio::AudioBackend* audio,
                          std::string_view list) {
    Result<std::vector<assets::ClientObject>> objects =
        assets::load_sound_list(data.asset_dir, list);
    // The list is read before the audio check, so a broken list is reported even on a host without
    // sound.
    if (!objects) {
        log(console, "data file: " + objects.error(), LogLevel::error);
        return;
    }
    if (!audio) {
        return;
    }
    for (const assets::ClientObject& object : *objects) {
        // Flattening gives the audio interface one form, names with values, for all types of the
        // variant.
        const assets::FieldList pairs = fields_to_pairs(assets::flatten_client_object(object));
        audio->register_definitions(sound_class_name(object), sound_object_name(object), pairs);
    }
}

void create_menu_states(MenuPart& menu, const RulesPart& rules) {
    // This calls the overload that takes a round length, picked by its argument, and not this
    // function again.
    menu.states = create_menu_states(read_server_state(rules).round_length_s);
}

}  // namespace kr::engine
