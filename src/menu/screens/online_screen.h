#pragma once

// The Online screen: the server browser (the Join tab), which finds games on
// the local network or through the master servers, shows the selected one
// and joins it, and the Host tab, which starts a game this machine serves.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// One frame of the screen: the panel, its two tabs, the online notice (a
// server that asked for a password opens the password prompt) and the shown
// tab, whose answer it returns.
std::optional<MenuAction> online_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

// The Join tab laid out in `content` (canvas pixels). Answers only Join;
// Back pops the screen. Nothing is answered while a dialog covers it.
std::optional<MenuAction> server_browser(MenuCanvas& canvas, MenuState& state, MenuHost& host,
                                         const Rect& content);

// Whether the server plays a team mode: its mode begins with "team" in any
// ASCII case (this host's "Team Battlemode" and "Team Scrum").
bool is_team_mode(const ServerRow& row);

// The master-server setting's entries: its comma-separated pieces trimmed,
// blank ones dropped, in order.
std::vector<std::string> master_list_entries(std::string_view list);

}  // namespace kr::menu
