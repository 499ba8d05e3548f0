#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/host/host.h"
#include "engine/menu/engine_menu_host.h"
#include "engine/menu/menu_states.h"
#include "gameplay/host_hooks.h"
#include "menu/menu_action.h"
#include "menu/menu_frame.h"

namespace kr::render {
class LoadStats;
}

// The engine's side of the menu: once per windowed frame it follows the
// earlier game's screen requests, decides whether a menu is on screen and
// which of the engine's menus it is, runs the menu frame with a host object
// made for that frame, and carries out the action the frame answers. The
// screens never act on the engine themselves; everything that changes the
// game's course comes through here. Engine thread only, between host ticks.
namespace kr::engine {

// What the menu's actions act on: the host with the rules' interface, and
// the requests only the frame loop carries out (re-import, restart), which
// live outside the host.
struct MenuEngine {
    HostContext& host;
    gameplay::HostHooks& hooks;
    bool& reimport_requested;
    bool& restart_requested;
    // Where a game start's load-statistics phase begins; none without a
    // renderer.
    render::LoadStats* load_stats = nullptr;
};

// What one menu frame draws with: the menu's toolkit context, the frame's
// input and window, the painters and the screens, and what the frame's
// menu host reaches above the host. A dialog answer the links leave empty
// goes to the host's own dialog answer.
struct MenuFrameContext {
    menu::MenuUi& ui;
    const menu::MenuInput& input;
    menu::MenuWindow window;
    const menu::MenuFrameHooks& hooks;
    const menu::MenuScreens& screens;
    MenuHostLinks host_links;
};

// One frame of the menu. The action it answers has been carried out; the
// caller only looks at it.
std::optional<menu::MenuAction> run_menu(MenuStates& menus, const MenuFrameContext& frame,
                                         MenuEngine& engine);

// Carries out one action of the menu.
void apply_menu_action(MenuStates& menus, const menu::MenuAction& action, MenuEngine& engine);

// The settings and match rules of a custom or hosted game, written before
// it starts: the player's team and tank, the bot slots, the bot roster
// rebuilt from them, Scrum, teams, the round length and bot replacement.
void setup_custom_game(MenuEngine& engine, const menu::CustomGame& game);

// A server address as the player or the browser gives it, with one leading
// "IP:" in any letter case taken off: what the recent servers keep, what
// the loading screen shows and what is connected to.
std::string_view strip_address_prefix(std::string_view address);

}  // namespace kr::engine
