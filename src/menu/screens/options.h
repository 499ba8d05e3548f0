#pragma once

// The Settings screen: the tab strip over the panel, the working copy of the
// options, Back and Apply; and its six tabs.

#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

std::optional<MenuAction> settings_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

}  // namespace kr::menu
