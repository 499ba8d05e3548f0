#pragma once

// Rows of text in a list that scrolls by whole rows, keeps its place across
// frames and follows the selection; the table header strip, the column
// layout, and the area that scrolls by pixels.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_canvas.h"

namespace kr::menu {

struct ListCell {
    // One line feed splits it into a main line and a smaller second one.
    std::string text;
    // From the list's left edge.
    float x = 0.0f;
    Rgba colour{};
};
struct ListRow {
    std::vector<ListCell> cells;
};
// Kept in the per-id memory under ("kr-menu-scroll", key).
struct ListScroll {
    std::uint64_t first = 0;
    std::optional<std::uint64_t> last_selection;
    bool operator==(const ListScroll&) const = default;
};
struct ListPick {
    std::optional<std::size_t> clicked;
    bool double_click = false;
};
struct HeaderColumn {
    float x = 0.0f;
    std::string title;
};
struct ColumnSpec {
    std::string title;
    std::vector<std::string> cells;
};

ListPick selectable_list(MenuCanvas& canvas, std::string_view key, const Rect& rect,
                         std::span<const ListRow> rows, std::optional<std::size_t> selection,
                         float row_height, float s);
void row_highlight(MenuCanvas& canvas, const Rect& row, bool selected, bool hovered, bool odd);
std::optional<ListScroll> saved_scroll_offset(const MenuCanvas& canvas, std::string_view key);
// Answers the rect below the 40-high header.
Rect table_header_row(MenuCanvas& canvas, const Rect& rect, std::span<const HeaderColumn> columns);
std::vector<float> column_positions(MenuCanvas& canvas, float left, float right,
                                    std::span<const ColumnSpec> columns, std::size_t flexible,
                                    float s);
// The per-id memory entry that holds a scroll area's offset.
WidgetId scroll_area_id(std::string_view key);
// Moves the offset stored under the id by delta pixels, never below 0; the
// area clamps it to its content when it is next drawn.
void add_scroll_offset(MenuUi& ui, WidgetId id, float delta);
// The offset the content scrolled by, in canvas pixels.
float menu_scroll_area(MenuCanvas& canvas, std::string_view key, const Rect& rect,
                       float content_height);

}  // namespace kr::menu
