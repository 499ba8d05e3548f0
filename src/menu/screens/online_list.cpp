/*
 * Turns the host's server rows into the browser's sorted, clickable table. Rows are read and
 * sorted into a cache in the menu state, which is filled again when the host's version, the sort
 * column or the direction changes, or when the host gives no version. The table is then drawn from
 * rows already in order, with headings, cells, padlocks and a message when there are none. Clicks
 * write the new order or selection back to the state, for later calls to act on. The selection is
 * held as an address because a row's index changes with the order.
 */
#include "menu/screens/online_list.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "menu/display_text.h"
#include "menu/panels.h"
#include "menu/theme.h"
#include "platform/unicode_lower.h"

namespace kr::menu {

namespace {

constexpr float kPanelCut = 4.0f;
constexpr float kFrameInset = 2.0f;

constexpr float kFirstColumn = 16.0f;
constexpr float kCellSize = 23.0f;
constexpr float kRowHeight = 46.0f;
constexpr float kHeaderHeight = 40.0f;
constexpr float kHeadingSize = 20.0f;
// Map and Mode share the Server column's heading, this far apart.
constexpr float kSharedHeadingGap = 48.0f;
// Puts the dot near the middle of the 48 units between the shared headings.
constexpr float kSharedDotBefore = 22.0f;
// A zone starts this far before its heading and ends this far before the next one, so neighbouring
// zones meet without overlapping.
constexpr float kZoneBefore = 8.0f;
constexpr float kArrowAfter = 10.0f;
constexpr float kArrowHalfBase = 5.0f;
constexpr float kZoneOutlineInset = 2.0f;
constexpr float kZoneOutlineRadius = 2.0f;
constexpr float kPadlockAfter = 10.0f;
constexpr float kEmptyFirstSize = 24.0f;
constexpr float kEmptySecondSize = 18.0f;
constexpr float kEmptySecondBelow = 34.0f;

// Below 80 a ping is gold, from 80 to 199 plain, and from 200 on it takes the error colour.
constexpr std::uint32_t kPingFast = 80;
constexpr std::uint32_t kPingSlow = 200;

// The values are those kept in sort_column and in the header entries' keys. The heading without
// text uses 5, which has no name here and falls to the default case of compare_rows.
enum SortKey : std::uint64_t { kServer = 0, kMap = 1, kMode = 2, kPlayers = 3, kPing = 4 };

// Needs only operator<, so it serves numbers, bools and string views alike; text compares by
// bytes.
template <class T>
int three_way(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The row's comparison by the key; for the Server column the lower-cased
// names are given, made once per row.
int compare_rows(const ServerRow& a, const ServerRow& b, std::string_view a_name,
                 std::string_view b_name, std::uint64_t key) {
    // The two names are read for kServer alone, so callers may pass empty ones for other keys. Map
    // and mode compare as they are written, which puts "Z" before "a". Any key not listed compares
    // the password flag, with open servers first when ascending.
    switch (key) {
        case kServer:
            return three_way(a_name, b_name);
        case kMap:
            return three_way(std::string_view(a.map), std::string_view(b.map));
        case kMode:
            return three_way(std::string_view(a.mode), std::string_view(b.mode));
        case kPlayers:
            return three_way(a.player_count, b.player_count);
        case kPing:
            return three_way(a.ping_ms, b.ping_ms);
        default:
            return three_way(a.needs_password, b.needs_password);
    }
}

// Equal rows answer false in both directions, as a sort's comparison must. Negating the ascending
// answer instead would put equal rows before each other.
bool goes_before(int order, bool ascending) {
    return ascending ? order < 0 : order > 0;
}

// Ten players of whom four are bots, on a server for 16, read "10/16 (6)"; without bots the
// bracket is left out.
std::string players_text(const ServerRow& row) {
    std::string text = std::to_string(row.player_count) + "/" + std::to_string(row.max_players);
    if (row.bot_count != 0) {
        // The counts are unsigned, so a bot count above the player count gives 0 here instead of
        // wrapping to a huge number.
        const std::uint32_t humans =
            row.player_count > row.bot_count ? row.player_count - row.bot_count : 0;
        text += " (" + std::to_string(humans) + ")";
    }
    return text;
}

Rgba ping_colour(const ServerRow& row) {
    // An incompatible server is dimmed whatever its ping, like the rest of its row.
    if (!row.compatible) {
        return kThemeTextDim;
    }
    return row.ping_ms < kPingFast ? kThemeGold
                                   : (row.ping_ms < kPingSlow ? kThemeText : kThemeError);
}

// The outline of a rounded rectangle, each corner a quarter circle of
// `radius`, clockwise from the top-left corner's arc.
std::vector<Point> rounded_outline(const Rect& rect, float radius) {
    // Four steps make five points for each corner, 20 for the outline.
    constexpr int kSteps = 4;
    constexpr float kQuarter = 1.57079633f;
    // Held to half the shorter side, so that opposite arcs cannot cross in a small rectangle.
    const float r = std::min({radius, rect.width() / 2.0f, rect.height() / 2.0f});
    const Point centres[] = {{rect.x0 + r, rect.y0 + r},
                             {rect.x1 - r, rect.y0 + r},
                             {rect.x1 - r, rect.y1 - r},
                             {rect.x0 + r, rect.y1 - r}};
    std::vector<Point> points;
    for (int corner = 0; corner < 4; ++corner) {
        // With y growing downwards, the first corner's arc starts at two quarter turns, pointing
        // left, and ends at three, pointing up. Each later corner starts a quarter turn further,
        // which keeps the outline clockwise.
        const float start = kQuarter * static_cast<float>(corner + 2);
        for (int i = 0; i <= kSteps; ++i) {
            const float a = start + kQuarter * static_cast<float>(i) / kSteps;
            points.push_back(
                {centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a)});
        }
    }
    return points;
}

// Centred on (x, y) and reaching 8.2 above and below it. The body is painted after the shackle's
// closed outline and covers its lower end.
void padlock(MenuCanvas& canvas, float x, float y) {
    canvas.painter.polyline(rounded_outline({x - 4.2f, y - 8.2f, x + 4.2f, y + 1.8f}, 4.0f), true,
                            2.0f, kThemeWarning);
    canvas.painter.rect_filled({x - 6.2f, y - 1.0f, x + 6.2f, y + 8.2f}, kThemeWarning, 2.0f);
}

// One sort heading. The offset counts from the inner panel's left edge, and the heading is only a
// view, so its text must outlive the entry.
struct HeaderEntry {
    std::uint64_t key = 0;
    std::string_view heading;
    float offset = 0.0f;
};

// The sort headings: their zones, the current column's arrow, the hover
// outline, and a click's new order.
void sort_zones(MenuCanvas& canvas, MenuState& state, const Rect& inner,
                std::span<const HeaderEntry> entries) {
    const float left = inner.x0;
    const float top = inner.y0;
    const float bottom = inner.y0 + kHeaderHeight;
    const float middle = top + kHeaderHeight / 2.0f;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HeaderEntry& entry = entries[i];
        // The right edge comes from the next entry, so entries must be ordered by offset; the last
        // zone runs to the panel's edge, less the same margin.
        const float zone_right = i + 1 < entries.size() ? left + entries[i + 1].offset - kZoneBefore
                                                        : inner.x1 - kZoneBefore;
        const Rect zone{left + entry.offset - kZoneBefore, top, zone_right, bottom};
        const Response response = interact_id(canvas, "sort", entry.key, zone, true);
        if (entry.key == state.sort_column) {
            const float x = left + entry.offset +
                            measure_display_text(canvas, entry.heading, kHeadingSize) + kArrowAfter;
            // Ascending puts the base 3 below the middle and the apex 4 above it, so the arrow
            // points up; descending mirrors this.
            const float base = state.sort_ascending ? middle + 3.0f : middle - 3.0f;
            const float apex = state.sort_ascending ? middle - 4.0f : middle + 4.0f;
            // The two point lists differ in order so that both run clockwise on screen; one shared
            // order would reverse when the arrow flips.
            const Point up[] = {{x - kArrowHalfBase, base}, {x, apex}, {x + kArrowHalfBase, base}};
            const Point down[] = {
                {x - kArrowHalfBase, base}, {x + kArrowHalfBase, base}, {x, apex}};
            canvas.painter.convex_polygon(state.sort_ascending ? up : down, kThemeWarning);
        }
        if (response.hovered) {
            canvas.painter.polyline(
                rounded_outline({zone.x0 + kZoneOutlineInset, top + kZoneOutlineInset,
                                 zone.x1 - kZoneOutlineInset, bottom - kZoneOutlineInset},
                                kZoneOutlineRadius),
                true, 1.0f, kThemeSeparator);
        }
        // A click on the current column flips its direction, and another column starts ascending.
        // This heading's arrow was handled above, so the change shows in the next frame.
        if (response.clicked) {
            if (entry.key == state.sort_column) {
                state.sort_ascending = !state.sort_ascending;
            } else {
                state.sort_column = entry.key;
                state.sort_ascending = true;
            }
        }
    }
}

// The rows' cells from their texts, made once per frame.
std::vector<ListRow> row_cells(std::span<const ServerRow> rows, std::vector<std::string> names,
                               std::vector<std::string> players, std::vector<std::string> pings,
                               const std::array<float, 4>& offsets) {
    // The three text lists need one entry per row, in the same order, and are moved from. The
    // fourth offset is not used: it belongs to the padlocks, which the table paints itself.
    std::vector<ListRow> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ServerRow& row = rows[i];
        const Rgba colour = row.compatible ? kThemeText : kThemeTextDim;
        ListRow& cells = out.emplace_back();
        cells.cells.reserve(3);
        cells.cells.push_back(ListCell{std::move(names[i]), offsets[0], colour});
        cells.cells.push_back(ListCell{std::move(players[i]), offsets[1], colour});
        cells.cells.push_back(ListCell{std::move(pings[i]), offsets[2], ping_colour(row)});
    }
    return out;
}

// The texts once each: a column is as wide as its widest text, and a
// thousand rows hold few different counts and pings.
std::vector<std::string> distinct(const std::vector<std::string>& texts) {
    // Sorting comes first because unique drops only neighbouring repeats: "4", "2", "4" becomes
    // "2", "4". The views point into `texts`, and the result copies them into strings of its own.
    std::vector<std::string_view> views(texts.begin(), texts.end());
    std::sort(views.begin(), views.end());
    views.erase(std::unique(views.begin(), views.end()), views.end());
    return {views.begin(), views.end()};
}

}  // namespace

// Lowers both names on every call, which suits a single comparison; sort_server_rows prepares the
// names beforehand for a whole list.
bool server_row_order(const ServerRow& a, const ServerRow& b, std::uint64_t key, bool ascending) {
    if (key != kServer) {
        return goes_before(compare_rows(a, b, {}, {}, key), ascending);
    }
    const platform::UnicodeLower lower;
    return goes_before(compare_rows(a, b, lower.or_same(a.name), lower.or_same(b.name), key),
                       ascending);
}

void sort_server_rows(std::vector<ServerRow>& rows, std::uint64_t sort_column,
                      bool sort_ascending) {
    // Each row's lower-cased name is made once, not once per comparison.
    std::vector<std::string> names(rows.size());
    // For other columns the names stay empty, but the list still has one per row, so the
    // comparison below can index it for any column.
    if (sort_column == kServer) {
        const platform::UnicodeLower lower;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            names[i] = lower.or_same(rows[i].name);
        }
    }
    // Indices are sorted rather than rows, which keeps each prepared name matched to its row while
    // the order changes.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so rows that compare equal keep their incoming order, in descending order as well.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return goes_before(compare_rows(rows[a], rows[b], names[a], names[b], sort_column),
                           sort_ascending);
    });
    std::vector<ServerRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once, so no row is moved from twice. An order of 2, 0, 1 puts the old
    // third row first.
    for (const std::size_t i : order) {
        sorted.push_back(std::move(rows[i]));
    }
    rows = std::move(sorted);
}

// The reference points into the cache in `state`; a later call that fills the cache again replaces
// the rows behind it.
const std::vector<ServerRow>& sorted_server_rows(MenuState& state, MenuHost& host) {
    ServerListCache& cache = state.server_list;
    // Without a version there is no telling whether the rows changed, so each such call reads and
    // sorts them again.
    const std::optional<std::uint64_t> version = host.server_rows_version();
    // A new order reads the rows again too: equal rows keep the host's
    // order, which the previous sort has lost.
    if (cache.filled && version && cache.version == version &&
        cache.sort_column == state.sort_column && cache.sort_ascending == state.sort_ascending) {
        return cache.rows;
    }
    cache.rows = host.server_rows();
    sort_server_rows(cache.rows, state.sort_column, state.sort_ascending);
    cache.version = version;
    cache.sort_column = state.sort_column;
    cache.sort_ascending = state.sort_ascending;
    cache.filled = true;
    return cache.rows;
}

// A selected server that is still listed stays selected even if it is incompatible. Otherwise the
// first compatible row in the current order takes over, and with none, or no rows at all, the
// selection is cleared.
void keep_selection(std::span<const ServerRow> rows, std::optional<std::string>& selected_server) {
    if (selected_server && std::any_of(rows.begin(), rows.end(), [&](const ServerRow& row) {
            return row.address == *selected_server;
        })) {
        return;
    }
    const auto first =
        std::find_if(rows.begin(), rows.end(), [](const ServerRow& row) { return row.compatible; });
    selected_server =
        first == rows.end() ? std::nullopt : std::optional<std::string>(first->address);
}

std::vector<std::string> server_name_cells(std::span<const ServerRow> rows) {
    std::vector<std::string> cells;
    cells.reserve(rows.size());
    for (const ServerRow& row : rows) {
        std::string cell;
        // The 20 covers the fixed parts: 10 bytes for the modded mark, 1 for the line break and 6
        // for the dot with its spaces.
        cell.reserve(row.name.size() + row.map.size() + row.mode.size() + 20);
        append_one_line(cell, row.name);
        if (row.modded) {
            cell += "  [modded]";
        }
        cell += '\n';
        append_one_line(cell, row.map);
        // The two bytes are the middle dot in UTF-8, with two spaces on either side.
        cell += "  \xC2\xB7  ";
        append_one_line(cell, row.mode);
        cells.push_back(std::move(cell));
    }
    return cells;
}

// Builds the same cells as server_list_table, for offsets the caller already has and without
// drawing anything.
std::vector<ListRow> server_row_cells(std::span<const ServerRow> rows,
                                      const std::array<float, 4>& offsets) {
    std::vector<std::string> players;
    std::vector<std::string> pings;
    players.reserve(rows.size());
    pings.reserve(rows.size());
    for (const ServerRow& row : rows) {
        players.push_back(players_text(row));
        pings.push_back(std::to_string(row.ping_ms));
    }
    return row_cells(rows, server_name_cells(rows), std::move(players), std::move(pings), offsets);
}

// Expects the rows already sorted. It may change the sort column, the direction and the selected
// server in `state`, and all three take effect on what is drawn after this frame.
ListPick server_list_table(MenuCanvas& canvas, MenuState& state, std::span<const ServerRow> rows,
                           const Rect& frame, const EmptyListMessage& empty) {
    well_panel(canvas, frame, kPanelCut);
    const Rect inner{frame.x0 + kFrameInset, frame.y0 + kFrameInset, frame.x1 - kFrameInset,
                     frame.y1 - kFrameInset};
    const float left = inner.x0;

    std::vector<std::string> players;
    std::vector<std::string> pings;
    players.reserve(rows.size() + 1);
    pings.reserve(rows.size() + 1);
    for (const ServerRow& row : rows) {
        players.push_back(players_text(row));
        pings.push_back(std::to_string(row.ping_ms));
    }
    // The Server column takes the room the others leave, whatever its
    // cells: they are not measured.
    std::array<ColumnSpec, 4> columns{ColumnSpec{"Server", {}}, ColumnSpec{"Players", {}},
                                      ColumnSpec{"Ping", {}}, ColumnSpec{"", {"   "}}};
    columns[1].cells = distinct(players);
    columns[2].cells = distinct(pings);
    // These two samples set a least width, so an empty list or one of short texts does not squeeze
    // the columns.
    columns[1].cells.push_back("64/64");
    columns[2].cells.push_back("999");
    const std::vector<float> x =
        column_positions(canvas, kFirstColumn, inner.width(), columns, 0, kCellSize);
    const std::array<float, 4> offsets{x[0], x[1], x[2], x[3]};

    // Map and Mode have no column of their own, so their places follow from the width of the
    // headings before them. If x[0] is 16 and "Server" measures 60, Map starts at 16 + 60 + 48 =
    // 124.
    const float map_at =
        x[0] + measure_display_text(canvas, "Server", kHeadingSize) + kSharedHeadingGap;
    const float mode_at =
        map_at + measure_display_text(canvas, "Map", kHeadingSize) + kSharedHeadingGap;
    // The keys match SortKey, and the order runs from left to right as sort_zones needs. The last
    // entry shows no text but can still be clicked, to sort by password.
    const std::array<HeaderEntry, 6> entries{
        HeaderEntry{0, "Server", x[0]},  HeaderEntry{1, "Map", map_at},
        HeaderEntry{2, "Mode", mode_at}, HeaderEntry{3, "Players", x[1]},
        HeaderEntry{4, "Ping", x[2]},    HeaderEntry{5, "", x[3]}};
    std::array<HeaderColumn, 6> header;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        header[i] = HeaderColumn{entries[i].offset, std::string(entries[i].heading)};
    }
    const Rect area = table_header_row(canvas, inner, header);
    const float heading_middle = inner.y0 + kHeaderHeight / 2.0f;
    for (const float at : {map_at, mode_at}) {
        field_label(canvas, left + at - kSharedDotBefore, heading_middle, "\xC2\xB7", kHeadingSize,
                    kThemeTextDim, kCentre);
    }
    sort_zones(canvas, state, inner, entries);

    // The stored address is turned into an index for this frame's order; it stays empty when that
    // server is not among the rows.
    std::optional<std::size_t> selection;
    if (state.selected_server) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const ServerRow& row) {
            return row.address == *state.selected_server;
        });
        if (it != rows.end()) {
            selection = static_cast<std::size_t>(it - rows.begin());
        }
    }
    // The players and pings are given away here, so the column widths had to be measured from them
    // before this point.
    const std::vector<ListRow> cells =
        row_cells(rows, server_name_cells(rows), std::move(players), std::move(pings), offsets);
    const ListPick pick =
        selectable_list(canvas, "servers", area, cells, selection, kRowHeight, kCellSize);

    // Uses the same "servers" name as the list above, so the padlocks follow its scrolling; with
    // nothing saved, counting starts at row 0.
    const std::optional<ListScroll> scrolled = saved_scroll_offset(canvas, "servers");
    const std::size_t first = scrolled ? static_cast<std::size_t>(scrolled->first) : 0;
    // Counts whole rows only. The extra unit forgives an area just short of one: a height of 459
    // gives 460 / 46 = 10 rows. The floor at 0 matters because a negative float must not be
    // converted to an unsigned size.
    const auto shown =
        static_cast<std::size_t>(std::max(std::floor((area.height() + 1.0f) / kRowHeight), 0.0f));
    for (std::size_t i = first; i < rows.size() && i - first < shown; ++i) {
        if (rows[i].needs_password) {
            // Centred in its row: the third row shown has its padlock 2 * 46 + 23 = 115 below the
            // area's top.
            padlock(canvas, left + x[3] + kPadlockAfter,
                    area.y0 + static_cast<float>(i - first) * kRowHeight + kRowHeight / 2.0f);
        }
    }

    if (rows.empty()) {
        const Point middle = centre_of(area);
        field_label(canvas, middle.x, middle.y, empty.first, kEmptyFirstSize, kThemeTextDim,
                    kCentre);
        // The second line is optional and sits 34 units below the first.
        if (!empty.second.empty()) {
            field_label(canvas, middle.x, middle.y + kEmptySecondBelow, empty.second,
                        kEmptySecondSize, kThemeTextDim, kCentre);
        }
    }

    // The index is checked against the rows before use. The list was drawn with the earlier
    // selection, so the new one is marked from the next frame.
    if (pick.clicked && *pick.clicked < rows.size()) {
        state.selected_server = rows[*pick.clicked].address;
    }
    return pick;
}

}  // namespace kr::menu
