#pragma once

// The tutorial prompt after a player is chosen, and the tutorial's slides.

#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

std::optional<MenuAction> tutorial_prompt_screen(MenuCanvas& canvas, MenuState& state,
                                                 MenuHost& host);
std::optional<MenuAction> tutorial_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

}  // namespace kr::menu
