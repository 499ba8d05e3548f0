#pragma once

// The server browser's list of found servers: its order by a clicked
// column, the selection kept by address, the cells of each row and the
// table with its sort headings and padlocks.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/lists.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// Whether a goes before b in the order of the column `key`; rows equal by
// it never go before each other.
bool server_row_order(const ServerRow& a, const ServerRow& b, std::uint64_t key, bool ascending);
// A stable sort by server_row_order: equal rows keep the host's order.
void sort_server_rows(std::vector<ServerRow>& rows, std::uint64_t sort_column, bool sort_ascending);
// A selection that names no row moves to the first compatible row, or to
// none.
void keep_selection(std::span<const ServerRow> rows, std::optional<std::string>& selected_server);
// The host's rows in the list's order, kept in `state.server_list`: read and
// sorted again only when the host's rows version is unknown or has moved,
// or the order has changed since.
const std::vector<ServerRow>& sorted_server_rows(MenuState& state, MenuHost& host);

// Each row's Server cell: the name (with "  [modded]"), a line feed, then
// the map and the mode.
std::vector<std::string> server_name_cells(std::span<const ServerRow> rows);
// The Server, Players and Ping cells of each row at the column offsets.
std::vector<ListRow> server_row_cells(std::span<const ServerRow> rows,
                                      const std::array<float, 4>& offsets);

// The message the list shows without rows: a first line and an optional
// second one (empty for none).
struct EmptyListMessage {
    std::string first;
    std::string second;
};

// The framed table over `frame` (canvas pixels); a click on a column
// heading changes the order from the next frame, a click on a row selects
// it. Answers the list's clicked row and its double-click report.
ListPick server_list_table(MenuCanvas& canvas, MenuState& state, std::span<const ServerRow> rows,
                           const Rect& frame, const EmptyListMessage& empty);

}  // namespace kr::menu
