#pragma once

// The server browser's details panel: the selected server's name and facts
// on the Info tab, its players with team and score on the Players tab,
// scrolling inside the panel's frame.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// The panel over its frame for the selected row (none: null) on the tab
// (0 Info, 1 Players); each tab keeps its own scroll position and learns
// its content's height from the frame before.
void details_area(MenuCanvas& canvas, const ServerRow* row, DetailsTab details_tab);
// The content from `content_top` down inside `content`, clipped to `clip`;
// answers the content's height.
float server_details_panel(MenuCanvas& canvas, const Rect& clip, const ServerRow* row,
                           DetailsTab details_tab, float content_top, const Rect& content);
// The name and the labelled facts in `layout` (its left, top and right
// count); answers their height.
float server_info_tab(MenuCanvas& canvas, const ServerRow& row, const Rect& layout);

// Players known by name alone: score 0, no team.
std::vector<ServerPlayer> players_from_names(std::span<const std::string> names);
// Higher score first; equal scores by the lower-cased name's bytes.
bool player_order(const ServerPlayer& a, const ServerPlayer& b);

}  // namespace kr::menu
