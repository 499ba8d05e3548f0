#pragma once

// The main menu's four cards.

#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

std::optional<MenuAction> main_menu_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

}  // namespace kr::menu
