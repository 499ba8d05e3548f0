#pragma once

#include <cstdint>
#include <string_view>

#include "engine/console/legacy_gui.h"
#include "engine/host/host.h"

// The legacy dialog stack driven as the host drives it: the host's own
// effects (the HUD, the action maps, the loading screen) carried out.
namespace kr::test {

inline void set_dialog_content(engine::HostContext& host, engine::LegacyGui kind) {
    engine::HostDialogEffects effects(host);
    engine::set_dialog_content(host.legacy, effects, kind);
}

inline void set_menu_screen(engine::HostContext& host, engine::LegacyGui screen,
                            std::string_view text) {
    engine::HostDialogEffects effects(host);
    engine::set_menu_screen(host.legacy, effects, screen, text);
}

inline void push_dialog(engine::HostContext& host, engine::LegacyGui kind, std::uint32_t layer) {
    engine::HostDialogEffects effects(host);
    engine::push_dialog(host.legacy, effects, kind, layer);
}

inline void pop_dialog(engine::HostContext& host, engine::LegacyGui kind) {
    engine::HostDialogEffects effects(host);
    engine::pop_dialog(host.legacy, effects, kind);
}

inline void pause_play(engine::HostContext& host) {
    engine::pause_play(host.legacy, host.console, host.rules, host.time_scale);
}

inline void resume_play(engine::HostContext& host) {
    engine::resume_play(host.legacy, host.console.action_maps, host.rules, host.time_scale);
}

}  // namespace kr::test
