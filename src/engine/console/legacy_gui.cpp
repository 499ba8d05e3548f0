#include "engine/console/legacy_gui.h"

#include <algorithm>

#include "engine/host/host.h"
#include "shell/vars.h"

namespace kr::engine {
namespace {

using DialogStack = std::vector<LegacyDialog>;

constexpr std::uint8_t kConnectionErrorMode = 4;

DialogStack::iterator find_dialog(DialogStack& stack, LegacyGui kind) {
    return std::find_if(stack.begin(), stack.end(),
                        [kind](const LegacyDialog& d) { return d.kind == kind; });
}

}  // namespace

void push_dialog(HostContext& host, LegacyGui kind, std::uint32_t layer) {
    if (!host.video_initialised) {
        return;
    }
    DialogStack& stack = host.legacy_dialogs;
    if (const auto found = find_dialog(stack, kind); found != stack.end()) {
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
    stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(position), LegacyDialog{kind, layer});
}

void set_dialog_content(HostContext& host, LegacyGui kind) {
    if (!host.video_initialised) {
        return;
    }
    if (host.legacy_dialogs.empty()) {
        host.legacy_dialogs.push_back({kind, 0});
    } else {
        host.legacy_dialogs.front() = {kind, 0};
    }
}

void set_menu_screen(HostContext& host, LegacyGui screen, std::string_view text) {
    if (!host.legacy_front_end) {
        return;
    }
    if (screen == LegacyGui::loadingGui) {
        host.loading.title_text.clear();
        host.loading.status_text.clear();
        host.loading.progress = 0.0f;
    } else if (screen == LegacyGui::connErrorGui) {
        host.pending_dialog = PendingDialog{std::string(text), kConnectionErrorMode};
    }
    set_dialog_content(host, screen);
}

void pop_dialog(HostContext& host, LegacyGui kind) {
    if (!host.video_initialised) {
        return;
    }
    DialogStack& stack = host.legacy_dialogs;
    if (const auto found = find_dialog(stack, kind); found != stack.end()) {
        stack.erase(found);
    }
}

bool dialog_open(const HostContext& host) {
    return std::any_of(host.legacy_dialogs.begin(), host.legacy_dialogs.end(),
                       [](const LegacyDialog& d) {
                           return d.kind == LegacyGui::EndGameGui ||
                                  static_cast<std::uint8_t>(d.kind) >
                                      static_cast<std::uint8_t>(LegacyGui::PlayerListGui);
                       });
}

bool play_input_active(const HostContext& host) {
    return !host.legacy_dialogs.empty() && host.legacy_dialogs.front().kind == LegacyGui::PlayGui;
}

void pause_play(HostContext& host) {
    if (!host.legacy_front_end) {
        return;
    }
    if (host.server_state) {
        const gameplay::ServerState& state = *host.server_state;
        const bool local_game = state.solo_campaign.value_or(false) ||
                                (state.multiplayer.has_value() && !*state.multiplayer);
        if (local_game) {
            host.time_scale = shell::SettingValue::Text{"0.00001"};
        }
    }
    host.key_functions.pause_requested = true;
}

void request_quit(HostContext& host) {
    host.time_scale = shell::SettingValue::Int{1};
    host.quit_requested = true;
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
