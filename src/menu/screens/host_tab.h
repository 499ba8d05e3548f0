#pragma once

// The Online screen's Host tab: the form of a game this machine serves
// (name, password, port, mode, round, player limit, health floor, port
// forwarding, listing online, the map rotation or the bots, the player's own
// tank and team). Host answers the form for the engine to carry out.

#include <optional>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// One frame of the tab laid out in `content` (canvas pixels). The form lives
// in MenuState::host_form; Host answers a copy of it, Back pops the screen.
std::optional<MenuAction> host_tab(MenuCanvas& canvas, MenuState& state, MenuHost& host,
                                   const Rect& content);

// The first form when no game was hosted before.
HostGame default_host_form(MenuHost& host);

}  // namespace kr::menu
