#pragma once

// The screens over a running game: pause, the map vote, the results and
// the loading screen.

#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

std::optional<MenuAction> pause_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);
std::optional<MenuAction> vote_map_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);
std::optional<MenuAction> results_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);
std::optional<MenuAction> loading_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

}  // namespace kr::menu
