/*
 * Carries out one bound action, given as an action and its value text, against the host, and also
 * supplies the settings the boot starts from. Control passes through two switches: the first needs
 * only the key state and the log, and either finishes the action or returns a request naming what
 * is left, while the second handles the game actions that need the world, the move state or the
 * link to the server. Effects end up in three places: flags and paths left in the key state for
 * other code to pick up, the client's move and chat state, and commands sent over the client link.
 * Toggles that must not fire twice test the value text for nonzero first, so a zero value passes
 * without effect.
 */
#include "engine/console/legacy_commands.h"

#include <algorithm>
#include <string>

#include "engine/console/console_log.h"
#include "engine/console/legacy_gui.h"
#include "engine/console/video_mode.h"
#include "engine/host/host.h"
#include "engine/host/lending.h"
#include "engine/host/local_link.h"
#include "game/scrambler.h"
#include "game/world.h"
#include "gameplay/object_registry.h"
#include "gameplay/script_text.h"
#include "platform/decimal_text.h"
#include "shell/setting_keys.h"
#include "shell/setting_text.h"

namespace kr::engine {
namespace {

using gameplay::BindAction;

// The scrambler of the parental lock's stored value.
game::Scrambler parental_lock_scrambler() {
    return game::make_scrambler("player.parental_lock");
}

// Wraps a bare kind in an ObjectCommand whose other member stays empty. It touches no local state
// itself, so a caller that mirrors the change, as TogglePlayerAi does, has to update its own flag.
void send_object_command(HostContext& host, gameplay::ObjectCommandKind kind) {
    send_client_command(host.link, host.session, gameplay::ObjectCommand{kind, {}});
}

// A mouse step with the player's sensitivity, the camera's field of view and
// the invert switch.
void mouse_step(HostContext& host, BindAction action, std::string_view value) {
    double sensitivity = 0.25;
    // The text is tested for empty first because a number alone could not tell an unset
    // sensitivity from a stored 0. Unset keeps 0.25, a stored 0 stays 0, and a stored 3 is clamped
    // to 1.
    if (!shell::get_setting_string(host.user.vars, "input.mouse_sensitivity").empty()) {
        sensitivity =
            std::clamp(get_setting_number(host.user.vars, "input.mouse_sensitivity"), 0.0, 1.0);
    }
    // An unset field of view is passed on as 0.0, so the yaw and pitch functions receive that
    // value until something fills camera_fov.
    const double fov = host.console.key_functions.camera_fov
                           ? static_cast<double>(
                                 shell::script_value_as_f32(*host.console.key_functions.camera_fov))
                           : 0.0;
    const double invert = get_setting_number(host.user.vars, "input.invert_mouse");
    gameplay::MoveState& move = host.client.client_play.move;
    if (action == BindAction::Yaw) {
        gameplay::mouse_yaw_input(move, value, sensitivity, fov, invert);
    } else {
        gameplay::mouse_pitch_input(move, value, sensitivity, fov, invert);
    }
}

// The team flag is written before the open test, so it also changes when the call closes the line:
// a line opened by TeamChat and then toggled by Chat is closed with chat_team false.
void toggle_chat(HostContext& host, bool team) {
    gameplay::ChatEntry& chat = host.client.client_play.chat;
    chat.chat_team = team;
    HostDialogEffects effects(host);
    if (chat.chat_open) {
        close_chat_line(chat, host.legacy, effects);
    } else {
        // The push is paired with the pop in close_chat_line, and chat_open is what keeps the two
        // balanced: it is raised only here, next to the push, and tested before the pop.
        push_dialog(host.legacy, effects, LegacyGui::MessageHud, 0);
        chat.chat_open = true;
    }
}

// A destroyed local tank asks the server for a new one.
void request_spawn(HostContext& host) {
    // The checks run in the order their results are needed: the game must exist before its
    // registry is searched, and the object must have a tank handle before that handle is
    // dereferenced. Failing any of them returns silently and sends nothing.
    const auto [known, object] = local_player_object(host.link, host.world, host.client);
    if (!known || !host.world.game) {
        return;
    }
    const std::optional<std::uint32_t> tank =
        gameplay::object_tank_handle(host.world.game->registry, object);
    if (!tank || !game::tank_is_destroyed(host.world.game->world, *tank)) {
        return;
    }
    send_client_command(host.link, host.session, gameplay::SpawnPlayer{});
    gameplay::hide_print(host.client.client_play, gameplay::PrintWhich::center);
}

// Any nonzero mode counts as on and goes to 0, while switching on sets 2. A mode of 1 therefore
// becomes 0 on the first call and 2 on the next, never 1 again.
void toggle_log_mode(ConsoleLog& console_part) {
    if (console_part.log_mode != 0) {
        console_part.log_mode = 0;
        console_log(console_part, LogLevel::normal, "Setting console logging to off...");
    } else {
        console_log(console_part, LogLevel::normal, "Setting console logging to on...");
        console_part.log_mode = 2;
    }
}

}  // namespace

// Advances the counter before using it, so after a reset to 0 the first path carries number 1.
// Each call uses up a number, whether or not a picture is saved.
std::string next_screenshot_path(KeyFunctionState& keys) {
    keys.screenshot_counter += 1.0f;
    std::string number = platform::format_f64(static_cast<double>(keys.screenshot_counter));
    // Pads to five digits by adding one zero for each threshold above the number. The text is
    // parsed again on each pass, which works because leading zeros leave its value unchanged: 12
    // is not below 10, then gains a zero at 100, 1000 and 10000 to give 00012. From 10000 on
    // nothing is added.
    for (const double threshold : {10.0, 100.0, 1000.0, 10000.0}) {
        if (threshold > platform::parse_number_lenient(number)) {
            number.insert(0, 1, '0');
        }
    }
    return "screenshots/screenshot_" + number + ".png";
}

// Needs no host, only the key state and the log. None means the action is finished, GameAction
// means nothing was done and the caller must handle it, and the other results leave the work on
// the window or the host to the caller.
WindowRequest program_wide_command(KeyFunctionState& keys, ConsoleLog& console, BindAction action,
                                   std::string_view value) {
    const bool number_set = platform::parse_f32_text(value) != 0.0f;
    switch (action) {
        case BindAction::ToggleConsole:
            count_command_use(keys, "toggleConsole");
            return WindowRequest::None;
        case BindAction::ToggleScriptTrace:
            count_command_use(keys, "toggleScriptTrace");
            return WindowRequest::None;
        case BindAction::DoProfile:
            count_command_use(keys, "doProfile");
            return WindowRequest::None;
        case BindAction::ToggleLogMode:
            if (gameplay::parse_int_text(value) != 0) {
                toggle_log_mode(console);
            }
            return WindowRequest::None;
        case BindAction::Screenshot:
            // Only one path can be pending: a second request before the frame takes the first
            // replaces it, and the counter has still moved on by two.
            if (number_set) {
                keys.pending_screenshot = next_screenshot_path(keys);
            }
            return WindowRequest::None;
        case BindAction::ToggleFullScreen:
            return WindowRequest::ToggleFullScreen;
        case BindAction::ToggleHelp:
            return WindowRequest::ToggleHelp;
        case BindAction::Quit:
            return number_set ? WindowRequest::Quit : WindowRequest::None;
        default:
            return WindowRequest::GameAction;
    }
}

// The first switch must run before the second, since the second has empty cases for the actions
// already handled there. Only GameAction leaves the first switch by break; every other request
// returns.
void legacy_console_command(HostContext& host, BindAction action, std::string_view value) {
    switch (program_wide_command(host.console.key_functions, host.console.log, action, value)) {
        case WindowRequest::None:
            return;
        case WindowRequest::ToggleFullScreen:
            // Passes the current size and bit depth back unchanged, so only the full-screen
            // argument differs: 0 when the display is full screen now, 1 when it is windowed.
            set_video_mode(host.frame, host.user.vars,
                           static_cast<std::int32_t>(host.frame.display.window.width),
                           static_cast<std::int32_t>(host.frame.display.window.height),
                           static_cast<std::int32_t>(host.frame.display.bit_depth),
                           host.frame.display.full_screen ? 0 : 1);
            return;
        case WindowRequest::ToggleHelp:
            // Help is requested by a flag only while the play screen is not the content; during
            // play the same key pauses instead.
            if (!play_gui_is_content(host.legacy)) {
                host.console.key_functions.help_requested = true;
            } else {
                pause_play(host.legacy, host.console, host.rules, host.time_scale);
            }
            return;
        case WindowRequest::Quit:
            request_quit(host.time_scale, host.quit_requested);
            return;
        case WindowRequest::GameAction:
            break;
    }
    // Two readings of the same text, and each case below picks one. They are not interchangeable:
    // 0.5 is nonzero as a float, whatever the integer reading makes of it.
    const bool number_set = platform::parse_f32_text(value) != 0.0f;
    const bool integer_set = gameplay::parse_int_text(value) != 0;
    gameplay::MoveState& move = host.client.client_play.move;
    switch (action) {
        case BindAction::EscapeFromGame:
            pause_play(host.legacy, host.console, host.rules, host.time_scale);
            break;
        case BindAction::MoveLeft:
        case BindAction::MoveRight:
        case BindAction::MoveForward:
        case BindAction::MoveBackward:
        case BindAction::MoveUp:
        case BindAction::MoveDown:
            // The value goes on as text and without a nonzero test, so that a zero also reaches
            // the move state instead of being dropped here.
            gameplay::set_move_action_text(move, action, value);
            break;
        case BindAction::TurnLeft:
        case BindAction::TurnRight:
        case BindAction::PanUp:
        case BindAction::PanDown:
            gameplay::set_move_direction(
                move, action, value,
                shell::get_setting_string(host.user.vars, "input.keyboard_turn_speed"));
            break;
        case BindAction::Yaw:
        case BindAction::Pitch:
            mouse_step(host, action, value);
            break;
        case BindAction::Fire:
            gameplay::count_fire_trigger(move);
            break;
        case BindAction::ToggleFreeLook:
            // Follows the value rather than flipping: nonzero turns free look on and zero turns it
            // off.
            host.console.key_functions.free_look = number_set;
            break;
        case BindAction::ToggleCamera:
            // Without this test a nonzero value followed by a zero would send the toggle twice and
            // cancel itself.
            if (number_set) {
                send_object_command(host, gameplay::ObjectCommandKind::ToggleCamera);
            }
            break;
        case BindAction::Chat:
        case BindAction::TeamChat:
            if (integer_set) {
                toggle_chat(host, action == BindAction::TeamChat);
            }
            break;
        case BindAction::ResizeMessages:
            if (number_set) {
                set_chat_log_length(host.user.vars);
            }
            break;
        case BindAction::Spawn:
            if (integer_set) {
                request_spawn(host);
            }
            break;
        case BindAction::CycleTank:
            send_object_command(host, gameplay::ObjectCommandKind::CycleTank);
            break;
        case BindAction::TogglePlayerAi:
            if (integer_set) {
                // The server is told and the local flag is flipped in the same step. The flag is
                // inverted, not set from a reply, so both must stay under the one nonzero test.
                send_object_command(host, gameplay::ObjectCommandKind::TogglePlayerAI);
                gameplay::ServerState& state = change_server_state(host.rules);
                state.local_ai_driving = !state.local_ai_driving;
            }
            break;
        case BindAction::VoteYes:
        case BindAction::VoteNo:
            // A vote needs a player session as well as a nonzero value; without one it is dropped
            // silently.
            if (integer_set && host.link.player_session) {
                send_client_command(host.link, host.session,
                                    gameplay::CastVote{action == BindAction::VoteYes});
            }
            break;
        case BindAction::VoteMenu:
            if (integer_set) {
                // Raises the flag for the menus and asks for the map list at once, without waiting
                // for the answer before the menu is requested.
                host.console.key_functions.vote_menu_requested = true;
                send_client_command(host.link, host.session, gameplay::MapListRequest{});
            }
            break;
        // Done by program_wide_command above.
        case BindAction::ToggleConsole:
        case BindAction::ToggleScriptTrace:
        case BindAction::DoProfile:
        case BindAction::ToggleFullScreen:
        case BindAction::ToggleHelp:
        case BindAction::ToggleLogMode:
        case BindAction::Quit:
        case BindAction::Screenshot:
        // From here to Unknown the actions come back from program_wide_command as GameAction and
        // end at this break without effect. The switch has no default, so a compiler that warns
        // about unhandled enumerators can point out a newly added action.
        case BindAction::ToggleFirstPerson:
        case BindAction::PageMessagesUp:
        case BindAction::PageMessagesDown:
        case BindAction::StartDemoRecording:
        case BindAction::StopDemoRecording:
        case BindAction::DropCameraAtPlayer:
        case BindAction::DropPlayerAtCamera:
        case BindAction::CycleDebugRenderMode:
        case BindAction::CycleRenderMode:
        case BindAction::Unknown:
            break;
    }
}

// Does nothing when the line is already closed, so it can be called without checking first and
// never pops a dialog for a line that is not open.
void close_chat_line(gameplay::ChatEntry& chat, LegacyGuiPart& legacy, DialogEffects& effects) {
    if (chat.chat_open) {
        pop_dialog(legacy, effects, LegacyGui::MessageHud);
        gameplay::close_chat_line(chat);
    }
}

void count_command_use(KeyFunctionState& keys, std::string_view name) {
    // A name not seen before is inserted with a count of zero and then raised, so its first use
    // gives 1.
    ++keys.command_use_counts[std::string(name)];
}

void apply_boot_prefs(shell::Vars& vars) {
    // The lock is stored in scrambled form, here that of the text 0. The result is kept in a named
    // local so that it outlives the batch that refers to it.
    const std::string lock = game::scramble_value(parental_lock_scrambler(), "0");
    const shell::SettingsBatchEntry prefs[] = {
        batch_text("player.parental_lock", lock),
        batch_text("player.name", "Bait"),
        batch_int("player.tank", 0),
        batch_text("player.team", ""),
        batch_int("input.auto_turn", 0),
        // The earlier game's preferences.
        batch_int("net.lag_threshold", 400),
        batch_int("hud.message_log_size", 40),
        batch_int("hud.chat_length", 1),
        batch_int("shell.fade_time", 150),
        batch_int("shell.trans_delay", 250),
        batch_float("input.link_mouse_sensitivity", 0.5f),
        batch_int("input.keyboard_enabled", 1),
        batch_int("input.mouse_enabled", 1),
        batch_int("input.joystick_enabled", 0),
        batch_float("input.keyboard_turn_speed", 0.1f),
        batch_int("lighting.cache_size", 20000),
        batch_text("lighting.purge_method", "lastCreated"),
        batch_int("lighting.cache_lighting", 1),
        batch_int("lighting.terrain_generate_level", 1),
        batch_int("terrain.dynamic_lights", 1),
        batch_text("video.display_device", "OpenGL"),
        batch_int("video.allow_opengl", 1),
        batch_int("video.allow_d3d", 1),
        batch_int("video.prefer_opengl", 1),
        batch_int("video.applied_pref", 0),
        batch_int("video.disable_vertical_sync", 1),
        batch_int("video.monitor_num", 0),
        batch_text("video.sim_resolution", "800 600 32"),
        batch_text("video.shell_resolution", "800 600 32"),
        batch_text("video.full_screen", "1"),
        batch_text("video.detail_level", "2"),
        batch_text("opengl.force_16bit_texture", "0"),
        batch_text("opengl.force_paletted_texture", "0"),
        batch_int("opengl.max_hardware_lights", 3),
        batch_float("video.visible_distance_mod", 1.0f),
        batch_text("audio.driver", "OpenAL"),
        batch_int("audio.force_max_distance_update", 0),
        batch_int("audio.environment_enabled", 0),
        batch_int("audio.master_volume", 1),
        batch_int("audio.channel_volume.1", 1),
        batch_int("audio.sound_volume", 1),
        batch_int("audio.channel_volume.3", 1),
        batch_float("audio.music_volume", 0.8f),
        batch_int("audio.channel_volume.5", 1),
        batch_int("audio.channel_volume.6", 1),
        batch_int("audio.channel_volume.7", 1),
        batch_int("audio.channel_volume.8", 1),
        batch_int("unix.openal_frequency", 44100),
        // Vertical sync stays on by default: the text replaces the integer
        // above.
        batch_text("video.disable_vertical_sync", "0"),
    };
    shell::set_settings_batch(vars, prefs);
    // Runs after the batch, when the settings already hold video.detail_level and the rest. The
    // other way round, the batch would overwrite whatever keys the preset shares with it.
    apply_detail_preset(vars);
}

}  // namespace kr::engine
