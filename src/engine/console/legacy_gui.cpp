#include "engine/console/legacy_gui.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/host/host.h"
#include "gameplay/action_maps.h"
#include "gameplay/prints.h"
#include "gameplay/server_state.h"
#include "shell/vars.h"

namespace kr::engine {
namespace {

using DialogStack = std::vector<LegacyDialog>;

// The pending dialog's modes, and the answer that leaves the game.
constexpr std::uint8_t kWelcomeMode = 2;
constexpr std::uint8_t kConnectionErrorMode = 4;
constexpr std::uint8_t kLeaveAction = 1;
constexpr std::string_view kMoveMap = "MoveMap";
constexpr std::string_view kDefaultCursor = "DefaultCursor";

DialogStack::iterator find_dialog(DialogStack& stack, LegacyGui kind) {
    return std::find_if(stack.begin(), stack.end(),
                        [kind](const LegacyDialog& d) { return d.kind == kind; });
}

// The end-game screen and every screen after the player list take the
// mouse; play and the dialogs drawn over it do not.
bool shows_cursor(LegacyGui kind) {
    return kind == LegacyGui::EndGameGui ||
           static_cast<std::uint8_t>(kind) > static_cast<std::uint8_t>(LegacyGui::PlayerListGui);
}

// Takes the dialog off the stack when it is up; play's keys go with the
// play screen.
void remove_dialog(LegacyGuiPart& legacy, DialogEffects& effects, LegacyGui kind) {
    DialogStack& stack = legacy.dialogs;
    if (const auto found = find_dialog(stack, kind); found != stack.end()) {
        if (kind == LegacyGui::PlayGui) {
            effects.play_keys(false);
        }
        stack.erase(found);
    }
}

// The cursor follows the stack. The window's mouse capture is asked for or
// given up only once the boot is done: during the boot the window is not
// yet the player's.
void update_cursor(LegacyGuiPart& legacy, const DialogEffects& effects) {
    const DialogStack& stack = legacy.dialogs;
    const bool wanted = std::any_of(stack.begin(), stack.end(),
                                    [](const LegacyDialog& d) { return shows_cursor(d.kind); });
    if (wanted && !legacy.dialog_open) {
        if (effects.booted()) {
            legacy.play_input_active = false;
        }
        legacy.dialog_open = true;
        legacy.cursor_name = std::string(kDefaultCursor);
    } else if (!wanted && legacy.dialog_open) {
        if (effects.booted()) {
            legacy.play_input_active = true;
        }
        legacy.dialog_open = false;
    }
}

// Puts the dialog at `position` (the end when beyond it). A dialog newly up
// starts what it stands for: the end-game screen's bar reads 0, and play
// resets the HUD, shows the player list in a network game and takes the
// movement keys.
void insert_dialog(LegacyGuiPart& legacy, DialogEffects& effects, LegacyGui kind,
                   std::uint32_t layer, std::size_t position) {
    DialogStack& stack = legacy.dialogs;
    const auto found = find_dialog(stack, kind);
    const bool absent = found == stack.end();
    if (!absent) {
        stack.erase(found);
    }
    position = std::min(position, stack.size());
    stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(position), LegacyDialog{kind, layer});
    if (!absent) {
        return;
    }
    if (kind == LegacyGui::EndGameGui) {
        effects.end_game_shown();
    } else if (kind == LegacyGui::PlayGui) {
        const bool solo = effects.play_shown();
        if (!solo) {
            push_dialog(legacy, effects, LegacyGui::PlayerListGui, 0);
        }
        effects.play_keys(true);
    }
}

// A local match that is a solo campaign or between rounds: pausing it
// stops its world, resuming starts it again.
bool local_match_stands_still(const RulesPart& rules) {
    if (!rules.server_state) {
        return false;
    }
    const gameplay::ServerState& state = *rules.server_state;
    return state.solo_campaign.value_or(false) ||
           (state.multiplayer.has_value() && !*state.multiplayer);
}

}  // namespace

bool HostDialogEffects::video_initialised() const {
    return host_.frame.video_initialised;
}

bool HostDialogEffects::booted() const {
    return host_.console.booted;
}

void HostDialogEffects::end_game_shown() {
    host_.loading.progress_text = std::string("0");
}

bool HostDialogEffects::play_shown() {
    const bool solo =
        host_.rules.server_state && gameplay::flag_set(host_.rules.server_state->solo_campaign);
    gameplay::start_play_hud(host_.client.client_play, solo, host_.timers.clock_ms);
    return solo;
}

void HostDialogEffects::play_keys(bool active) {
    if (active) {
        gameplay::activate_action_map(host_.console.action_maps, kMoveMap);
    } else {
        gameplay::deactivate_action_map(host_.console.action_maps, kMoveMap);
    }
}

void HostDialogEffects::loading_begins() {
    // A load begins: the mission an earlier game named is not this one.
    host_.client.received.load_info_text.clear();
    host_.loading.title_text.clear();
    host_.loading.status_text.clear();
    host_.loading.progress = 0.0f;
}

void push_dialog(LegacyGuiPart& legacy, DialogEffects& effects, LegacyGui kind,
                 std::uint32_t layer) {
    if (!effects.video_initialised()) {
        return;
    }
    DialogStack& stack = legacy.dialogs;
    const auto found = find_dialog(stack, kind);
    const bool present = found != stack.end();
    if (present) {
        stack.erase(found);
    }
    // Above every dialog of the same layer or below it, counted upward from
    // the entry just over the content.
    std::size_t position = 0;
    if (!stack.empty()) {
        position = 1;
        while (position < stack.size() && stack[position].layer <= layer) {
            ++position;
        }
    }
    if (present) {
        // A dialog that moves starts nothing again.
        stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(position),
                     LegacyDialog{kind, layer});
    } else {
        insert_dialog(legacy, effects, kind, layer, position);
    }
    update_cursor(legacy, effects);
}

void set_dialog_content(LegacyGuiPart& legacy, DialogEffects& effects, LegacyGui kind) {
    if (!effects.video_initialised()) {
        return;
    }
    // The dialogs at layer 0 belong to the content they were shown over.
    const DialogStack before = legacy.dialogs;
    for (const LegacyDialog& d : before) {
        if (d.kind != kind && d.layer == 0) {
            remove_dialog(legacy, effects, d.kind);
        }
    }
    DialogStack& stack = legacy.dialogs;
    if (!stack.empty() && stack.front().kind == kind) {
        stack.front().layer = 0;
    } else {
        insert_dialog(legacy, effects, kind, 0, 0);
    }
    update_cursor(legacy, effects);
}

void set_menu_screen(LegacyGuiPart& legacy, DialogEffects& effects, LegacyGui screen,
                     std::string_view text) {
    if (!legacy.front_end) {
        return;
    }
    if (screen == LegacyGui::loadingGui) {
        effects.loading_begins();
    } else if (screen == LegacyGui::connErrorGui) {
        legacy.pending_dialog = PendingDialog{std::string(text), kConnectionErrorMode};
    }
    set_dialog_content(legacy, effects, screen);
}

void pop_dialog(LegacyGuiPart& legacy, DialogEffects& effects, LegacyGui kind) {
    if (!effects.video_initialised()) {
        return;
    }
    remove_dialog(legacy, effects, kind);
    update_cursor(legacy, effects);
}

bool play_gui_is_content(const LegacyGuiPart& legacy) {
    return !legacy.dialogs.empty() && legacy.dialogs.front().kind == LegacyGui::PlayGui;
}

void pause_play(const LegacyGuiPart& legacy, ConsolePart& console, const RulesPart& rules,
                std::optional<shell::SettingValue>& time_scale) {
    if (!legacy.front_end) {
        return;
    }
    gameplay::deactivate_action_map(console.action_maps, kMoveMap);
    if (local_match_stands_still(rules)) {
        time_scale = shell::SettingValue::Text{"0.00001"};
    }
    console.key_functions.pause_requested = true;
}

void resume_play(const LegacyGuiPart& legacy, gameplay::ActionMaps& action_maps,
                 const RulesPart& rules, std::optional<shell::SettingValue>& time_scale) {
    if (!legacy.front_end) {
        return;
    }
    gameplay::activate_action_map(action_maps, kMoveMap);
    if (local_match_stands_still(rules)) {
        time_scale = shell::SettingValue::Text{"1"};
    }
}

void show_return_screen(LegacyGuiPart& legacy, DialogEffects& effects) {
    const std::uint8_t code = std::exchange(legacy.return_screen, kNoScreen);
    const LegacyGui screen =
        code == kNoScreen ? LegacyGui::joinGameGui : static_cast<LegacyGui>(code);
    if (legacy.dialogs.empty() || legacy.dialogs.front().kind != screen) {
        set_menu_screen(legacy, effects, screen, {});
    }
}

void apply_menu_screen(HostContext& host, gameplay::HostHooks& hooks, bool answer) {
    std::optional<PendingDialog> dialog = std::exchange(host.legacy.pending_dialog, std::nullopt);
    if (!dialog) {
        return;
    }
    std::uint8_t action = dialog->default_answer;
    if (dialog->mode >= kConnectionErrorMode) {
        // The game the error ended is gone: its view closes as when it is
        // left, without leaving it again.
        close_game_view(host.audio.get(), host.music_stop, host.client, host.legacy,
                        host.dialog_effects, host.frame, host.user);
        return;
    }
    if (dialog->mode != kWelcomeMode && answer) {
        action = dialog->mode;
    }
    if (action == kLeaveAction) {
        leave_game(host, hooks);
    }
    host.time_scale = shell::SettingValue::Int{1};
}

void request_quit(std::optional<shell::SettingValue>& time_scale, bool& quit_requested) {
    time_scale = shell::SettingValue::Int{1};
    quit_requested = true;
}

void set_chat_log_length(shell::Vars& vars) {
    const double next = shell::find_setting_number(vars, "hud.chat_length").value_or(0.0) + 1.0;
    if (next == 4.0) {
        shell::set_setting_value(vars, "hud.chat_length", shell::SettingValue::Int{1});
    } else {
        shell::set_setting_value(vars, "hud.chat_length",
                                 shell::SettingValue::Float{static_cast<float>(next)});
    }
}

}  // namespace kr::engine
