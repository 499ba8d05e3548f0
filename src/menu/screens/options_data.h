#pragma once

// The Settings screen's Game data and Mods tabs. Neither touches the working
// copy of the options: a re-import or a restart comes back as the screen's
// action, and every change of the mod list goes to the host at once.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "menu/lists.h"
#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

std::optional<MenuAction> game_data_tab(MenuCanvas& canvas, const Rect& content, MenuHost& host);
std::optional<MenuAction> mods_tab(MenuCanvas& canvas, const Rect& content, MenuState& state,
                                   MenuHost& host);

// Whether the enabled mods, in list order, differ from those the running
// game uses: in number or at any position, so a new order counts too.
bool mods_need_restart(const ModList& list);
// The keys of the enabled entries, in list order.
std::vector<std::string> enabled_mod_names(const std::vector<ModEntry>& entries);
// The Mod, Author and Kind cells of every entry at the three offsets.
std::vector<ListRow> mod_table_rows(const std::vector<ModEntry>& entries,
                                    const std::array<float, 3>& offsets);

}  // namespace kr::menu
