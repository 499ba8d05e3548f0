/*
 * Turns named keys, mouse buttons, wheel steps and mouse motion into console commands. Each input
 * becomes an InputEvent, which dispatch_action looks up in the action maps of the host's console
 * state; the command found there is run at once. A key passes the chat line between two such
 * lookups, while mouse input asks the global and the pushed maps in a single one. The cursor
 * capture follows the same engine state, but from outside this path: it compares what play wants
 * with the mode last recorded.
 */
#include "engine/window/input_routing.h"

#include <algorithm>
#include <variant>

#include "engine/console/console_log.h"
#include "engine/console/legacy_commands.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/local_link.h"
#include "gameplay/action_maps.h"
#include "gameplay/chat_entry.h"
#include "gameplay/key_binds.h"
#include "gameplay/messages.h"
#include "platform/decimal_text.h"
#include "ron/reader.h"
#include "shell/vars.h"

namespace kr::engine {
namespace {

// send_chat_line cuts the length of this prefix off a vote line, so it has to agree with what
// is_chat_vote_command accepts.
constexpr std::string_view kVote = "/vote";

// The leading 1 is the kind that dispatch_action tests for; keys and buttons carry 0 there. The
// second 1 is the device, the same as in mouse_button. The pressed flag stays false, as the motion
// is in the value.
InputEvent mouse_axis(std::string_view name, float value) {
    return InputEvent{1, 1, false, value, std::string(name)};
}

}  // namespace

bool gui_wants_input(const Engine& engine) {
    return engine.menu_takes_input ? engine.menu_takes_input(engine) : false;
}

// The same event is looked up twice so that global bindings still work while a chat line is typed,
// yet typed letters do not drive the game. With "w" bound in a pushed map only and the chat line
// taking it, the first lookup finds nothing, chat_line_input answers true and the pushed map is
// not asked.
bool route_key(Engine& engine, std::string_view name, bool pressed,
               const std::optional<std::string>& text) {
    // The first lookup also sets or clears the modifier mask for the alt,
    // control and shift keys: the binding layer keeps it.
    const InputEvent event{0, 0, pressed, 0.0f, std::string(name)};
    if (dispatch_action(engine, event, true, false)) {
        return true;
    }
    if (chat_line_input(engine, name, pressed, text)) {
        return true;
    }
    return dispatch_action(engine, event, false, true);
}

bool dispatch_action(Engine& engine, const InputEvent& event, bool use_global, bool use_pushed) {
    HostContext& host = *engine.host;
    const std::vector<std::string> maps =
        gameplay::lookup_map_names(host.console.action_maps, use_global, use_pushed);
    // The device number is cast as it stands, so the numbers put into InputEvent here (0 for keys,
    // 1 for the mouse) must match the values of gameplay::Device.
    const gameplay::KeyEvent key{event.kind == 1, static_cast<gameplay::Device>(event.device),
                                 event.pressed, event.value, event.name};
    const std::optional<gameplay::ActionValue> command =
        gameplay::apply_key_binding(host.console.action_maps, maps, key);
    // Without a binding nothing has run, and route_key relies on this false to go on to its next
    // step.
    if (!command) {
        return false;
    }
    legacy_console_command(host, command->action, command->value);
    return true;
}

bool chat_line_input(Engine& engine, std::string_view name, bool pressed,
                     const std::optional<std::string>& text) {
    const gameplay::ChatKeyResult answer =
        gameplay::chat_line_key(engine.host->client.client_play.chat, name, pressed, text);
    if (std::holds_alternative<gameplay::ChatPassOn>(answer)) {
        return false;
    }
    if (const auto* send = std::get_if<gameplay::ChatSend>(&answer)) {
        send_chat_line(engine, send->text);
    } else if (std::holds_alternative<gameplay::ChatClose>(answer)) {
        HostDialogEffects effects(*engine.host);
        close_chat_line(engine.host->client.client_play.chat, engine.host->legacy, effects);
    }
    // Any answer other than ChatPassOn counts as taken, even one that neither sends nor closes, so
    // the key goes no further.
    return true;
}

// Each path ends with the chat line closed, whether or not something was sent.
void send_chat_line(Engine& engine, std::string_view line) {
    HostContext& host = *engine.host;
    if (gameplay::is_chat_vote_command(line)) {
        // substr would throw on a line shorter than the prefix, so this rests on the check above.
        // "/vote abc " leaves "abc", and "/vote" followed by blanks leaves an empty rest, the same
        // as "/vote" alone.
        const std::string rest(ron::trim_white_space(line.substr(kVote.size())));
        HostDialogEffects effects(host);
        close_chat_line(host.client.client_play.chat, host.legacy, effects);
        if (rest.empty()) {
            host.console.key_functions.vote_menu_requested = true;
            send_client_command(host.link, host.session, gameplay::MapListRequest{});
        } else {
            send_client_command(host.link, host.session, gameplay::CallVote{rest});
        }
        return;
    }
    if (line.empty()) {
        HostDialogEffects effects(host);
        close_chat_line(host.client.client_play.chat, host.legacy, effects);
        return;
    }
    // The team flag is part of the chat state handed to close_chat_line, so it is read before the
    // line is closed.
    if (host.client.client_play.chat.chat_team) {
        send_client_command(host.link, host.session, gameplay::TeamMessageSent{std::string(line)});
    } else {
        send_client_command(host.link, host.session, gameplay::MessageSent{std::string(line)});
    }
    HostDialogEffects effects(host);
    close_chat_line(host.client.client_play.chat, host.legacy, effects);
}

void mouse_button(Engine& engine, std::uint8_t index, bool pressed) {
    constexpr const char* kNames[] = {"button0", "button1", "button2"};
    // The range test comes before kNames is indexed: an index of 3 or more has no name and is
    // dropped.
    if (index > 2 || engine.host->legacy.dialog_open) {
        return;
    }
    dispatch_action(engine, InputEvent{0, 1, pressed, 0.0f, kNames[index]}, true, true);
}

void mouse_wheel(Engine& engine, float value) {
    if (engine.host->legacy.dialog_open) {
        return;
    }
    dispatch_action(engine, mouse_axis("zaxis", value), true, true);
}

void mouse_axes(Engine& engine, double dx, double dy) {
    const std::string text = shell::get_setting_string(engine.host->user.vars, "input.mouse_scale");
    // An empty setting means 0.25, so a dx of 8 becomes 2. Anything else is held between 0.01 and
    // 4: a setting of 10 counts as 4, and 0 or a negative one as 0.01, so the mouse can neither
    // stand still nor run backwards.
    const double scale =
        text.empty() ? 0.25 : std::clamp(platform::parse_number_lenient(text), 0.01, 4.0);
    // An axis without motion sends no event, so a purely sideways move reaches only "xaxis".
    if (dx * scale != 0.0) {
        dispatch_action(engine, mouse_axis("xaxis", static_cast<float>(dx * scale)), true, true);
    }
    if (dy * scale != 0.0) {
        dispatch_action(engine, mouse_axis("yaxis", static_cast<float>(dy * scale)), true, true);
    }
}

void release_all_bindings(Engine& engine) {
    HostContext& host = *engine.host;
    const std::vector<gameplay::ActionValue> all =
        gameplay::release_all_keys(host.console.action_maps);
    // With nothing held there is no command to run, and the log is spared a line that names no
    // action.
    if (all.empty()) {
        return;
    }
    // Said once for the lot, so that a player whose tank stops on its own
    // can see why.
    std::string line = "Keys let go:";
    for (const gameplay::ActionValue& released : all) {
        legacy_console_command(host, released.action, released.value);
        line += " ";
        line += gameplay::bind_action_name(released.action);
    }
    console_log(host.console.log, LogLevel::normal, line);
}

// Acts only when the wanted state and cursor_mode differ, so calling it again without a change
// neither grabs nor logs anew. If both grabs fail, cursor_mode stays Released and the cursor stays
// visible, and the next call tries again.
void update_cursor_capture(Engine& engine) {
    if (!engine.graphics) {
        return;
    }
    const HostContext& host = *engine.host;
    Window& window = *engine.graphics->window;
    // A pause request not yet taken by a pause screen gives the mouse back
    // as the screen will.
    const bool want = !engine.free_camera_mode && engine.window_focused &&
                      !host.legacy.dialog_open && host.legacy.play_input_active &&
                      !gui_wants_input(engine) && !host.console.key_functions.pause_requested;
    if (want && engine.cursor_mode == CursorMode::Released) {
        if (window.set_grab(GrabMode::Locked)) {
            window.set_cursor_visible(false);
            engine.cursor_mode = CursorMode::Locked;
            console_log(engine.host->console.log, LogLevel::normal, "Mouse captured (Locked)");
        } else if (window.set_grab(GrabMode::Confined)) {
            window.set_cursor_visible(false);
            // Motion in confined mode is measured from the centre, so the pointer starts there:
            // 640, 360 in a window of 1280 x 720.
            const DisplayMode size = window.inner_size();
            (void)window.set_cursor_position(static_cast<std::int32_t>(size.width * 0.5),
                                             static_cast<std::int32_t>(size.height * 0.5));
            engine.cursor_mode = CursorMode::Confined;
            console_log(engine.host->console.log, LogLevel::normal, "Mouse captured (Confined)");
        }
    } else if (!want && engine.cursor_mode != CursorMode::Released) {
        (void)window.set_grab(GrabMode::None);
        window.set_cursor_visible(true);
        engine.cursor_mode = CursorMode::Released;
        console_log(engine.host->console.log, LogLevel::normal, "Mouse released");
    }
}

}  // namespace kr::engine
