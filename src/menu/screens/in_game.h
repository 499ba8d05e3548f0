#pragma once

// The screens over a running game: pause, the map vote, the results and
// the loading screen.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "menu/lists.h"
#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// One shown button of the Pause screen: which of the six entries it is (the
// action goes by it, never by the button's place in the column) and its
// label.
struct PauseEntry {
    // 0 Return to game, 1 Vote for a map, 2 Options, 3 Help, 4 Leave game,
    // 5 Quit.
    std::uint8_t entry = 0;
    std::string_view text;
    bool operator==(const PauseEntry&) const = default;
};

// The entries in their order; "Vote for a map" only while the host allows
// a vote (asked once).
std::vector<PauseEntry> pause_entries(MenuHost& host);
// The rows of the vote list over `list`: the number, the title and the
// map's name, the names lined up 110 px before the list's right edge.
std::vector<ListRow> vote_map_rows(std::span<const VoteMap> maps, const Rect& list);

std::optional<MenuAction> pause_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);
std::optional<MenuAction> vote_map_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);
std::optional<MenuAction> results_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);
std::optional<MenuAction> loading_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

}  // namespace kr::menu
