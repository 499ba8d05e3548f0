#pragma once

// The Settings screen's Game data and Mods tabs. Neither touches the working
// copy of the options: a re-import or a restart comes back as the screen's
// action, and every change of the mod list goes to the host at once.

#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

std::optional<MenuAction> game_data_tab(MenuCanvas& canvas, const Rect& content, MenuHost& host);
std::optional<MenuAction> mods_tab(MenuCanvas& canvas, const Rect& content, MenuState& state,
                                   MenuHost& host);

}  // namespace kr::menu
