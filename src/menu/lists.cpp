#include "menu/lists.h"

#include <algorithm>
#include <cmath>

#include "menu/panels.h"
#include "menu/theme.h"

namespace kr::menu {
namespace {

constexpr std::string_view kScrollKey = "kr-menu-scroll";
constexpr std::string_view kScrollPixelsKey = "kr-menu-scroll-px";

// Rows: the selected one's fill and the bar at its left edge, the hovered
// and the odd ones' bands.
constexpr Rgba kSelectedFill = opaque(0x4B5127);
constexpr Rgba kHoveredFill{25, 27, 13, 70};
constexpr Rgba kOddFill{6, 6, 6, 0};
constexpr float kSelectedBarWidth = 3.0f;

// Cells: the gold text turns cream in the selected row; a second line is
// smaller and muted unless the cell is already the dim colour.
constexpr float kSecondLineScale = 0.76f;
constexpr float kCellGap = 10.0f;
constexpr float kCellMinWidth = 20.0f;

// The scrollbars: the list's thumb, kept clear of the rows by their
// shortening, and the scroll area's.
constexpr float kThumbRounding = 2.0f;
constexpr float kThumbMinLength = 16.0f;
constexpr float kTrackInset = 2.0f;
constexpr float kListScrollbarRoom = 8.0f;
// A wheel movement below this many pixels is noise, not a row.
constexpr float kWheelDeadZone = 0.5f;

// The table header strip.
constexpr float kHeaderHeight = 40.0f;
constexpr Rgba kHeaderTop = opaque(0x42473F);
constexpr Rgba kHeaderBottom = opaque(0x333730);
constexpr Rgba kHeaderLine{0, 0, 0, 140};
constexpr float kHeaderTitleSize = 20.0f;

// Column layout: room after a title, the gap between columns, the room left
// at the right edge and the least the flexible column gets.
constexpr float kTitlePadding = 18.0f;
constexpr float kColumnGap = 22.0f;
constexpr float kTableRightRoom = 18.0f;
constexpr float kFlexibleMinWidth = 60.0f;

// The frame's vertical wheel over the rectangle, in canvas pixels, positive
// up; 0 while covered or when the pointer is elsewhere.
float wheel_over(const MenuCanvas& canvas, const Rect& rect) {
    if (canvas.covered || !pointer_inside(canvas, rect)) {
        return 0.0f;
    }
    return canvas.ui.input().wheel.y;
}

// The first visible row for this frame's selection: a selection the list
// has not been given before is brought into the window; an unchanged one
// leaves it where the wheel put it.
std::uint64_t followed_first(const ListScroll* stored, std::optional<std::size_t> selection,
                             std::uint64_t visible) {
    if (stored == nullptr) {
        return selection && *selection >= visible ? *selection - visible + 1 : 0;
    }
    std::uint64_t first = stored->first;
    if (selection && stored->last_selection != std::optional<std::uint64_t>(*selection)) {
        if (*selection < first) {
            first = *selection;
        } else if (*selection >= first + visible) {
            first = *selection - visible + 1;
        }
    }
    return first;
}

std::uint64_t wheel_rows(float d, float row_height) {
    return static_cast<std::uint64_t>(std::max(1.0f, std::round(d / row_height)));
}

void draw_cell(MenuCanvas& canvas, const ListCell& cell, float x, float cy, float max_width,
               float s, bool selected) {
    const Rgba colour = selected && cell.colour == kThemeGold ? kThemeTextBright : cell.colour;
    const std::size_t feed = cell.text.find('\n');
    if (feed == std::string::npos) {
        text_at(canvas, x, cy, cell.text, s, colour, max_width);
        return;
    }
    // The two lines as one block of s + 0.76 s centred on the row.
    const float small = kSecondLineScale * s;
    const float top = cy - (s + small) / 2.0f;
    const std::string_view text = cell.text;
    text_at(canvas, x, top + s / 2.0f, text.substr(0, feed), s, colour, max_width);
    text_at(canvas, x, top + s + small / 2.0f, text.substr(feed + 1), small,
            cell.colour == kThemeTextDim ? kThemeTextDim : kThemeTextSecondary, max_width);
}

}  // namespace

ListPick selectable_list(MenuCanvas& canvas, std::string_view key, const Rect& rect,
                         std::span<const ListRow> rows, std::optional<std::size_t> selection,
                         float row_height, float s) {
    ListPick pick;
    // Rows without height would fill the list endlessly: nothing to show.
    if (!(row_height > 0.0f)) {
        return pick;
    }
    const std::uint64_t count = rows.size();
    const std::uint64_t visible =
        static_cast<std::uint64_t>(std::max(1.0f, std::floor((rect.height() + 1.0f) / row_height)));
    const std::uint64_t max_first = count > visible ? count - visible : 0;

    const WidgetId state_id = widget_id(kScrollKey, key);
    std::uint64_t first =
        followed_first(canvas.ui.recall<ListScroll>(state_id), selection, visible);

    const float d = wheel_over(canvas, rect);
    if (d > kWheelDeadZone) {
        const std::uint64_t k = wheel_rows(d, row_height);
        first = first < k ? 0 : first - k;
    } else if (d < -kWheelDeadZone) {
        first += wheel_rows(-d, row_height);
    }
    first = std::min(first, max_first);
    canvas.ui.remember(state_id,
                       ListScroll{first, selection ? std::optional<std::uint64_t>(*selection)
                                                   : std::optional<std::uint64_t>()});

    const bool overflows = visible < count;
    const float row_width = rect.width() - (overflows ? kListScrollbarRoom : 0.0f);
    for (std::uint64_t i = first; i < count && i - first < visible; ++i) {
        const float y0 = rect.y0 + static_cast<float>(i - first) * row_height;
        const Rect row_rect{rect.x0, y0, rect.x0 + row_width, y0 + row_height};
        const Response response = widget_id_response(canvas.ui, key, i, row_rect, canvas.covered);
        const bool selected = selection && *selection == i;
        row_highlight(canvas, row_rect, selected, response.hovered, i % 2 == 1);

        const std::vector<ListCell>& cells = rows[i].cells;
        const float cy = y0 + row_height / 2.0f;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const float end = c + 1 < cells.size() ? cells[c + 1].x : row_width;
            const float max_width = std::max(end - kCellGap - cells[c].x, kCellMinWidth);
            draw_cell(canvas, cells[c], rect.x0 + cells[c].x, cy, max_width, s, selected);
        }
        // The toolkit tells a double click by the second press, a frame
        // before that press's release clicks: the pick reports it then.
        if (response.clicked || response.double_clicked) {
            pick.clicked = static_cast<std::size_t>(i);
            pick.double_click = response.double_clicked;
        }
    }

    if (overflows) {
        const float track = rect.height() - 2.0f * kTrackInset;
        const float thumb = std::max(
            static_cast<float>(visible) * track / static_cast<float>(count), kThumbMinLength);
        const float top =
            rect.y0 + kTrackInset +
            (track - thumb) * static_cast<float>(first) / static_cast<float>(max_first);
        canvas.painter.rect_filled({rect.x1 - 5.0f, top, rect.x1 - 1.0f, top + thumb},
                                   kThemeSeparator, kThumbRounding);
    }
    return pick;
}

void row_highlight(MenuCanvas& canvas, const Rect& row, bool selected, bool hovered, bool odd) {
    if (selected) {
        canvas.painter.rect_filled(row, kSelectedFill);
        canvas.painter.rect_filled({row.x0, row.y0, row.x0 + kSelectedBarWidth, row.y1},
                                   kThemeGold);
    } else if (hovered) {
        canvas.painter.rect_filled(row, kHoveredFill);
    } else if (odd) {
        canvas.painter.rect_filled(row, kOddFill);
    }
}

std::optional<ListScroll> saved_scroll_offset(const MenuCanvas& canvas, std::string_view key) {
    const ListScroll* stored = canvas.ui.recall<ListScroll>(widget_id(kScrollKey, key));
    return stored ? std::optional<ListScroll>(*stored) : std::nullopt;
}

Rect table_header_row(MenuCanvas& canvas, const Rect& rect, std::span<const HeaderColumn> columns) {
    const float bottom = rect.y0 + kHeaderHeight;
    const Point strip[] = {
        {rect.x0, rect.y0}, {rect.x1, rect.y0}, {rect.x1, bottom}, {rect.x0, bottom}};
    gradient_polygon(canvas, strip, rect.y0, bottom, kHeaderTop, kHeaderBottom, false);
    canvas.painter.line({rect.x0, bottom}, {rect.x1, bottom}, 1.0f, kHeaderLine);
    for (const HeaderColumn& column : columns) {
        screen_title(canvas, rect.x0 + column.x, rect.y0 + kHeaderHeight / 2.0f, column.title,
                     kHeaderTitleSize, kThemeTextSecondary, kLeftCentre);
    }
    return {rect.x0, bottom, rect.x1, rect.y1};
}

std::vector<float> column_positions(MenuCanvas& canvas, float left, float right,
                                    std::span<const ColumnSpec> columns, std::size_t flexible,
                                    float s) {
    std::vector<float> widths;
    widths.reserve(columns.size());
    for (std::size_t j = 0; j < columns.size(); ++j) {
        float width =
            measure_display_text(canvas, columns[j].title, kHeaderTitleSize) + kTitlePadding;
        for (const std::string& cell : columns[j].cells) {
            const std::string_view main_line = std::string_view(cell).substr(0, cell.find('\n'));
            width = std::max(width, measure_text(canvas, main_line, s));
        }
        widths.push_back(j + 1 < columns.size() ? width + kColumnGap : width);
    }
    if (flexible < widths.size()) {
        float others = 0.0f;
        for (std::size_t j = 0; j < widths.size(); ++j) {
            others += j == flexible ? 0.0f : widths[j];
        }
        widths[flexible] = std::max(right - left - kTableRightRoom - others, kFlexibleMinWidth);
    }
    std::vector<float> xs;
    xs.reserve(columns.size());
    float x = left;
    for (const float width : widths) {
        xs.push_back(x);
        x += width;
    }
    return xs;
}

WidgetId scroll_area_id(std::string_view key) {
    return widget_id(kScrollPixelsKey, key);
}

void add_scroll_offset(MenuUi& ui, WidgetId id, float delta) {
    const float* stored = ui.recall<float>(id);
    ui.remember(id, std::max((stored ? *stored : 0.0f) + delta, 0.0f));
}

float menu_scroll_area(MenuCanvas& canvas, std::string_view key, const Rect& rect,
                       float content_height) {
    const WidgetId id = scroll_area_id(key);
    const float* stored = canvas.ui.recall<float>(id);
    float offset = (stored ? *stored : 0.0f) - wheel_over(canvas, rect);
    const float max_offset = std::max(content_height - rect.height(), 0.0f);
    offset = std::min(max_offset, std::max(0.0f, offset));
    canvas.ui.remember(id, offset);

    if (max_offset > 0.0f) {
        const float track = rect.height() - 2.0f * kTrackInset;
        const float thumb = std::max(rect.height() * track / content_height, kThumbMinLength);
        const float top = rect.y0 + kTrackInset + offset * (track - thumb) / max_offset;
        canvas.painter.rect_filled({rect.x1 - 4.0f, top, rect.x1, top + thumb}, kThemeSeparator,
                                   kThumbRounding);
    }
    return offset;
}

}  // namespace kr::menu
