#pragma once

// The Garage: the tank list on the left, the chosen tank's preview in the
// middle, its name and stat meters on the right, and OK back to the main
// menu. The selection of every frame starts from the host's stored tank and
// a change is saved in the frame it happens, so the screen keeps nothing.

#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// The arrow keys (Down or Right forward, Up or Left back, skipping locked
// tanks and wrapping) and clicks on unlocked rows change the tank; OK or
// Enter resets the stack to the main menu. Covered, no key acts. Never
// answers an action.
std::optional<MenuAction> garage_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

}  // namespace kr::menu
