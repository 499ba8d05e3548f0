#pragma once

// Help (the keys and the rules) and the credits, under two tabs.

#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

std::optional<MenuAction> help_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);
std::optional<MenuAction> credits_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

}  // namespace kr::menu
