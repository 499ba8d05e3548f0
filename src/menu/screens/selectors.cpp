/*
 * Draws the map lists, the health pack stepper and the bot table used for setting up a game, and
 * applies the player's clicks to the data passed in. The map lists first build plain texts and
 * rows, then measure columns from them, and last turn a clicked row back into an index of the same
 * `rows`, so all of these must keep one order. For bots, bot_rows_panel works out the layout and
 * the scroll offset, and bot_rows_list draws the rows from it and edits the vector. Values are
 * drawn before a click is applied, so a change shows on the next frame.
 */
#include "menu/screens/selectors.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/panels.h"
#include "menu/screens/form_controls.h"
#include "menu/theme.h"
#include "platform/ascii.h"

namespace kr::menu {

namespace {

constexpr float kPanelCut = 4.0f;
constexpr float kPanelInset = 2.0f;

// Map lists.
constexpr float kFirstColumn = 16.0f;
constexpr float kPositionGap = 12.0f;
constexpr float kListTextSize = 26.0f;
constexpr float kListRowHeight = 35.0f;
constexpr float kHeaderTitleSize = 20.0f;
constexpr std::uint32_t kMaxHealthFloor = 3;

// Bot rows.
constexpr float kHeadingRise = 30.0f;
constexpr float kNameColumn = 14.0f;
constexpr float kRemoveWidth = 36.0f;
constexpr float kColumnPadding = 20.0f;
constexpr float kCellShrink = 8.0f;
constexpr float kCellLead = 4.0f;
constexpr float kCellInset = 6.0f;
constexpr float kMinNameWidth = 60.0f;
constexpr float kMinRowHeight = 30.0f;
constexpr float kMaxRowHeight = 44.0f;
constexpr float kAddRoom = 40.0f;
constexpr float kBotTextSize = 22.0f;
constexpr float kOutlineCut = 2.0f;
constexpr float kRemoveFace = 26.0f;
constexpr float kRemoveCentreInset = 18.0f;
constexpr float kRemoveCut = 4.0f;
constexpr float kCrossShare = 0.2f;
constexpr float kCrossWidth = 2.0f;
constexpr float kAddInsetX = 10.0f;
constexpr float kAddInsetY = 6.0f;
constexpr float kAddWidth = 150.0f;
constexpr float kAddHeight = 34.0f;
constexpr float kAddLabelSize = 17.0f;
// Added to what lies below, never darkening it: premultiplied with alpha 0.
constexpr Rgba kOddRowStripe{6, 6, 6, 0};
// bot_tank_choices cuts the tank list to this many, so a bot's tank index counts within the first
// three tanks.
constexpr std::size_t kBotTanks = 3;
constexpr std::string_view kBotTag = "[bot]";

constexpr std::array<std::string_view, 3> kSkillTexts{"Bronze", "Silver", "Gold"};
constexpr std::array<std::string_view, 3> kTeamTexts{"Auto", "Green", "Blue"};

// The member pointer picks the column to copy. Texts come out in the order of `rows`, one for
// each, empty ones included.
std::vector<std::string> row_texts(std::span<const MissionRow> rows,
                                   std::string MissionRow::*field) {
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const MissionRow& row : rows) {
        texts.push_back(row.*field);
    }
    return texts;
}

// Draws the panel as well as working out its inside, so it is to be called once for each panel and
// before anything is painted on top.
Rect inner_of(MenuCanvas& canvas, const Rect& rect) {
    well_panel(canvas, rect, kPanelCut);
    return {rect.x0 + kPanelInset, rect.y0 + kPanelInset, rect.x1 - kPanelInset,
            rect.y1 - kPanelInset};
}

// None when no row has the path, in which case the lists light no row. Where a path occurs twice
// the first row is taken.
std::optional<std::size_t> row_with_path(std::span<const MissionRow> rows, std::string_view path) {
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [path](const MissionRow& row) { return row.path == path; });
    if (it == rows.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - rows.begin());
}

// The Name and World columns from `start`: their two offsets.
std::vector<float> name_world_columns(MenuCanvas& canvas, const Rect& inner,
                                      std::span<const MissionRow> rows, float start) {
    const std::array<ColumnSpec, 2> columns{ColumnSpec{"Name", map_name_texts(rows)},
                                            ColumnSpec{"World", map_world_texts(rows)}};
    return column_positions(canvas, start, inner.width(), columns, 0, kListTextSize);
}

// The widest of the title (display face at 20) and the values, plus the
// padding.
template <class Texts>
float bot_column_width(MenuCanvas& canvas, std::string_view title, const Texts& values) {
    // The title and the values are measured in different faces and sizes, as they are drawn, so
    // either may set the width: a title of 50 px over values up to 64 px gives 64 + 20 = 84.
    float width = measure_display_text(canvas, title, kHeaderTitleSize);
    for (const auto& value : values) {
        width = std::max(width, measure_text(canvas, value, kBotTextSize));
    }
    return width + kColumnPadding;
}

}  // namespace

// The match is exact, case included: a world of any other name gets the secondary text colour.
Rgba world_colour(std::string_view world) {
    if (world == "Green") {
        return opaque(0x5CC846);
    }
    if (world == "Blue") {
        return opaque(0x4A8CE0);
    }
    if (world == "Red") {
        return opaque(0xD85A40);
    }
    if (world == "Moon") {
        return opaque(0xB8C4D6);
    }
    return kThemeTextSecondary;
}

std::vector<std::string> map_name_texts(std::span<const MissionRow> rows) {
    return row_texts(rows, &MissionRow::name);
}

std::vector<std::string> map_world_texts(std::span<const MissionRow> rows) {
    return row_texts(rows, &MissionRow::world);
}

std::vector<std::string> rotation_position_texts(std::span<const MissionRow> rows,
                                                 std::span<const std::string> rotation) {
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const MissionRow& row : rows) {
        // Positions count from 1, and a path listed twice shows its first place. With the rotation
        // {b, a}, the rows a, b, c get "2", "1" and an empty text.
        const auto it = std::find(rotation.begin(), rotation.end(), row.path);
        texts.push_back(it == rotation.end() ? std::string()
                                             : std::to_string(it - rotation.begin() + 1));
    }
    return texts;
}

std::vector<ListRow> map_choice_rows(std::span<const MissionRow> rows, float name_x,
                                     float world_x) {
    std::vector<ListRow> out;
    out.reserve(rows.size());
    for (const MissionRow& row : rows) {
        out.push_back(
            {{{row.name, name_x, kThemeText}, {row.world, world_x, world_colour(row.world)}}});
    }
    return out;
}

std::vector<ListRow> rotation_choice_rows(std::span<const MissionRow> rows,
                                          std::span<const std::string> positions, float position_x,
                                          float name_x, float world_x) {
    std::vector<ListRow> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // An empty text stands for "not in the rotation" and dims the whole row. A `positions`
        // shorter than `rows` counts as empty for the rest and is not read past its end.
        const std::string position = i < positions.size() ? positions[i] : std::string();
        const bool in_rotation = !position.empty();
        out.push_back({{{position, position_x, kThemeGold},
                        {rows[i].name, name_x, in_rotation ? kThemeText : kThemeTextSecondary},
                        {rows[i].world, world_x,
                         in_rotation ? world_colour(rows[i].world) : kThemeTextSecondary}}});
    }
    return out;
}

// `choice` is only read: the clicked row's index goes back to the caller, who has to store the new
// path for the highlight to follow. With no click the result is a default MapClick.
MapClick map_choice_list(MenuCanvas& canvas, std::string_view id, const Rect& rect,
                         std::span<const MissionRow> rows, std::string_view choice) {
    const Rect inner = inner_of(canvas, rect);
    const std::vector<float> x = name_world_columns(canvas, inner, rows, kFirstColumn);
    const std::array<HeaderColumn, 2> header{HeaderColumn{x[0], "Name"},
                                             HeaderColumn{x[1], "World"}};
    const Rect area = table_header_row(canvas, inner, header);
    const std::vector<ListRow> cells = map_choice_rows(rows, x[0], x[1]);
    const ListPick pick = selectable_list(canvas, id, area, cells, row_with_path(rows, choice),
                                          kListRowHeight, kListTextSize);
    if (!pick.clicked) {
        return {};
    }
    return {true, *pick.clicked};
}

// A click adds a map at the end of the rotation or takes it out, and a double click makes it the
// only one. The order of clicks is thus the order of the rotation, which the \"#\" column shows.
void rotation_choice_list(MenuCanvas& canvas, std::string_view id, const Rect& rect,
                          std::span<const MissionRow> rows, std::vector<std::string>& rotation) {
    const Rect inner = inner_of(canvas, rect);
    // Room for two digits even where the header's "#" is narrower.
    const float w = std::max(measure_display_text(canvas, "#", kHeaderTitleSize),
                             measure_text(canvas, "99", kListTextSize));
    // The other two columns start right of the number: its width w and a gap of 12 px are added to
    // the first offset of 16, so for w = 24 the names start from 52.
    const std::vector<float> x =
        name_world_columns(canvas, inner, rows, kFirstColumn + w + kPositionGap);
    const std::array<HeaderColumn, 3> header{
        HeaderColumn{kFirstColumn, "#"}, HeaderColumn{x[0], "Name"}, HeaderColumn{x[1], "World"}};
    const Rect area = table_header_row(canvas, inner, header);
    const std::vector<std::string> positions = rotation_position_texts(rows, rotation);
    const std::vector<ListRow> cells =
        rotation_choice_rows(rows, positions, kFirstColumn, x[0], x[1]);
    // Only the rotation's first map is lit; the others are told apart by their number and brighter
    // text.
    const std::optional<std::size_t> shown =
        rotation.empty() ? std::nullopt : row_with_path(rows, rotation.front());
    const ListPick pick =
        selectable_list(canvas, id, area, cells, shown, kListRowHeight, kListTextSize);
    if (!pick.clicked || *pick.clicked >= rows.size()) {
        return;
    }
    const std::string& path = rows[*pick.clicked].path;
    // Handled before the add-or-remove step below and replaces the whole rotation, so the outcome
    // does not depend on what an earlier click did to this map.
    if (pick.double_click) {
        rotation = {path};
        return;
    }
    const auto it = std::find(rotation.begin(), rotation.end(), path);
    if (it == rotation.end()) {
        rotation.push_back(path);
    } else if (rotation.size() > 1) {
        // The list never empties the rotation: its last entry stays.
        rotation.erase(it);
    }
}

void health_floor_row(MenuCanvas& canvas, MenuHost& host, std::string_view id, const Rect& rect) {
    const std::uint32_t stored = host.min_health_packs();
    const std::uint32_t v = std::min(stored, kMaxHealthFloor);
    // Only a stored 0 reads \"classic\". A stored value above 3 is shown as 3, and stepping starts
    // from the shown number: a stored 5 reads \"at least 3\", and one step down writes 2.
    const std::string text = stored == 0 ? std::string("classic") : "at least " + std::to_string(v);
    const int step = value_stepper(canvas, id, rect, text);
    if (step == 0) {
        return;
    }
    // The sum is done in signed int so that a step down from 0 gives -1, which the clamp raises to
    // 0, rather than wrapping to a huge unsigned number.
    const int n = std::clamp(static_cast<int>(v) + step, 0, static_cast<int>(kMaxHealthFloor));
    // Written at the ends too: the host answers every step.
    host.set_min_health_packs(static_cast<std::uint32_t>(n));
}

// Column 0 is the skill, 1 the tank and any other the team, the same numbering as in step_bot_cell
// and in the widths of bot_rows_panel; the three must change together. The remainders keep the
// index inside the text tables, and a tank index past the list gives an empty text.
std::string bot_cell_text(const BotSetup& bot, std::size_t column,
                          std::span<const TankChoice> bot_tanks) {
    switch (column) {
        case 0:
            return std::string(kSkillTexts[static_cast<std::size_t>(bot.skill) % 3]);
        case 1:
            return bot.tank < bot_tanks.size() ? bot_tanks[bot.tank].label : std::string();
        default:
            return std::string(kTeamTexts[static_cast<std::size_t>(bot.team) % 3]);
    }
}

void step_bot_cell(BotSetup& bot, std::size_t column, std::span<const TankChoice> bot_tanks) {
    switch (column) {
        case 0:
            bot.skill = static_cast<BotSkill>((static_cast<unsigned>(bot.skill) + 1) % 3);
            break;
        case 1:
            // Steps round the list: with three tanks, 2 goes to 3 % 3 = 0. An empty list counts as
            // one, which avoids a division by 0 and leaves the index at 0.
            bot.tank = (bot.tank + 1) % std::max<std::uint64_t>(bot_tanks.size(), 1);
            break;
        default:
            bot.team = static_cast<TeamChoice>((static_cast<unsigned>(bot.team) + 1) % 3);
            break;
    }
}

std::string free_bot_name(const std::vector<BotSetup>& bots, std::span<const std::string> roster) {
    // The roster's order decides: with A, B, C in the roster and bots A and C, the result is B, so
    // the name of a removed bot comes up again. Names are compared in full, tag included.
    for (const std::string& name : roster) {
        if (std::none_of(bots.begin(), bots.end(),
                         [&name](const BotSetup& bot) { return bot.name == name; })) {
            return name;
        }
    }
    return "Bot " + std::to_string(bots.size() + 1);
}

void remove_cross(MenuCanvas& canvas, const Rect& face, bool hovered) {
    const Point c = centre_of(face);
    // Half the extent of the cross, a fifth of the face's shorter side: 0.2 x 26 = 5.2 px each way
    // from the centre of a 26 px face.
    const float h = kCrossShare * std::min(face.width(), face.height());
    const Rgba cross = hovered ? kThemeTextBright : kThemeTextSecondary;
    canvas.painter.line({c.x - h, c.y - h}, {c.x + h, c.y + h}, kCrossWidth, cross);
    canvas.painter.line({c.x - h, c.y + h}, {c.x + h, c.y - h}, kCrossWidth, cross);
}

std::vector<TankChoice> bot_tank_choices(std::span<const TankChoice> tanks) {
    // The smaller of the two counts keeps the end iterator inside the span when there are fewer
    // than three tanks.
    return {tanks.begin(),
            tanks.begin() + static_cast<std::ptrdiff_t>(std::min(tanks.size(), kBotTanks))};
}

std::vector<BotSetup> default_bot_setups(std::span<const std::string> roster,
                                         std::span<const TankChoice> bot_tanks) {
    std::vector<BotSetup> bots;
    const std::size_t tanks = std::max<std::size_t>(bot_tanks.size(), 1);
    // Gives at most three bots, fewer with a short roster and none with an empty one. Each gets
    // the next skill, and tanks repeat when there are too few: with two tanks the bots get 0, 1,
    // 0. The tank index stays 0 for an empty list.
    for (std::size_t k = 0; k < 3 && k < roster.size(); ++k) {
        bots.push_back({roster[k], static_cast<BotSkill>(k % 3), k % tanks, TeamChoice::Auto});
    }
    return bots;
}

// For display only: the bot keeps its full name. The tag is matched in any case and once, at the
// end, so \"Rex [BOT] \" shows as \"Rex\".
std::string strip_bot_tag(std::string_view name) {
    const std::string_view trimmed = trim_end(name);
    if (trimmed.size() >= kBotTag.size() &&
        to_ascii_lower(trimmed.substr(trimmed.size() - kBotTag.size())) == kBotTag) {
        const std::string_view before =
            trim_end(trimmed.substr(0, trimmed.size() - kBotTag.size()));
        // A name that is nothing but the tag is kept as it is, or the row would have no name to
        // show.
        if (!before.empty()) {
            return std::string(before);
        }
    }
    return std::string(trimmed);
}

float bot_row_height(float area_height, std::uint64_t limit) {
    // One row more than the limit is counted, for the add button. An area of 400 px gives 40 px
    // with a limit of 9; a limit of 7 gives 50, cut to 44, and a limit of 19 gives 20, raised to
    // 30, so that a full list has to scroll.
    return std::clamp(area_height / static_cast<float>(limit + 1), kMinRowHeight, kMaxRowHeight);
}

float bot_content_height(std::size_t bots, std::uint64_t limit, float row_height) {
    // The add button's 40 px count only while there is room for another bot, matching the
    // `may_add` that bot_rows_panel passes on.
    return static_cast<float>(bots) * row_height + (bots < limit ? kAddRoom : 0.0f);
}

void bot_rows_panel(MenuCanvas& canvas, std::vector<BotSetup>& bots,
                    std::span<const TankChoice> bot_tanks, std::span<const std::string> roster,
                    std::uint64_t limit, bool teams, const Rect& rect) {
    const std::size_t n = bots.size();
    // The heading goes 30 px above `rect`, outside it, so the caller has to leave that room free.
    section_heading(canvas, rect.x0, rect.y0 - kHeadingRise,
                    "Bots  " + std::to_string(n) + "/" + std::to_string(limit));
    const Rect inner = inner_of(canvas, rect);

    std::vector<std::string> tank_names;
    for (const TankChoice& tank : bot_tanks) {
        tank_names.push_back(tank.label);
    }
    std::vector<float> widths{bot_column_width(canvas, "Skill", kSkillTexts),
                              bot_column_width(canvas, "Tank", tank_names)};
    if (teams) {
        widths.push_back(bot_column_width(canvas, "Team", kTeamTexts));
    }
    float others = 0.0f;
    for (const float width : widths) {
        others += width;
    }
    BotRowLayout layout;
    // The name takes what the other columns leave, but at least 60 px. With 700 px inside and
    // columns of 120 and 140, that is 700 - 14 - 36 - 260 = 390, so Skill starts at 404 and Tank
    // at 524.
    layout.name_width =
        std::max(inner.width() - kNameColumn - kRemoveWidth - others, kMinNameWidth);
    std::vector<HeaderColumn> header{{kNameColumn, "Name"}};
    const std::array<std::string_view, 3> titles{"Skill", "Tank", "Team"};
    float x = kNameColumn + layout.name_width;
    for (std::size_t j = 0; j < widths.size(); ++j) {
        layout.columns.push_back({x, widths[j] - kCellShrink});
        header.push_back({x, std::string(titles[j])});
        x += widths[j];
    }
    const Rect area = table_header_row(canvas, inner, header);
    layout.row_height = bot_row_height(area.height(), limit);
    const float offset =
        menu_scroll_area(canvas, "bot-rows", area, bot_content_height(n, limit, layout.row_height));
    // Scrolling moves the top of row 0 above the area, and every row and the add button are placed
    // from here, so they move together.
    layout.top = area.y0 - offset;
    bot_rows_list(canvas, area, bots, layout, bot_tanks, teams, n < limit, roster);
}

void bot_rows_list(MenuCanvas& canvas, const Rect& area, std::vector<BotSetup>& bots,
                   const BotRowLayout& layout, std::span<const TankChoice> bot_tanks, bool teams,
                   bool may_add, std::span<const std::string> roster) {
    // Rows scrolled out of the area are cut off and take no clicks there.
    canvas.ui.push_clip(area);
    canvas.painter.push_clip(area);
    const float q = layout.row_height;
    // Without teams only Skill and Tank are drawn and clickable, even if the layout holds a third
    // column.
    const std::size_t cells =
        teams ? layout.columns.size() : std::min<std::size_t>(layout.columns.size(), 2);
    std::optional<std::size_t> removed;
    for (std::size_t i = 0; i < bots.size(); ++i) {
        BotSetup& bot = bots[i];
        const float top = layout.top + static_cast<float>(i) * q;
        const Rect row{area.x0, top, area.x1, top + q};
        const float cy = top + q / 2.0f;
        if (i % 2 == 1) {
            canvas.painter.rect_filled(row, kOddRowStripe);
        }
        text_at(canvas, area.x0 + kNameColumn, cy, strip_bot_tag(bot.name), kBotTextSize,
                kThemeText, layout.name_width - kCellShrink);

        for (std::size_t j = 0; j < cells; ++j) {
            const BotCellColumn& column = layout.columns[j];
            const float x0 = area.x0 + column.offset - kCellLead;
            // The cell starts 4 px left of its text and is 8 px narrower than its column, which
            // leaves 8 px between neighbouring cells. Being 6 px lower and higher than the row's
            // edges, it also keeps 12 px to the cell in the next row.
            const Rect cell{x0, row.y0 + kCellInset, x0 + column.width, row.y1 - kCellInset};
            const Response response = interact_indexed(canvas, cell, "bot", i, j, true);
            if (response.hovered) {
                canvas.painter.polyline(chamfer_octagon(cell, kOutlineCut), true, 1.0f, kThemeGold);
            }
            paint_text(canvas, area.x0 + column.offset, cy, bot_cell_text(bot, j, bot_tanks),
                       FontFamily::game, kBotTextSize,
                       response.hovered ? kThemeTextBright : kThemeGold, kLeftCentre);
            if (response.clicked) {
                step_bot_cell(bot, j, bot_tanks);
            }
        }

        const Rect strip{area.x1 - kRemoveWidth, row.y0, area.x1, row.y1};
        // The whole 36 px strip at the row's right end takes the click, not just the 26 px face
        // drawn in it. The row index is part of the id, so each row answers for itself.
        const Response remove = interact_id(canvas, "botx", i, strip, true);
        const float cx = area.x1 - kRemoveCentreInset;
        const float half = kRemoveFace / 2.0f;
        const Rect face =
            button_face(canvas, {cx - half, cy - half, cx + half, cy + half}, ButtonKind::Normal,
                        remove.hovered, remove.pressed, false, kRemoveCut);
        remove_cross(canvas, face, remove.hovered);
        if (remove.clicked) {
            removed = i;
        }
    }
    if (removed) {
        // Done after the loop, since erasing inside it would shift the later bots under the
        // running index and leave `bot` referring to another one.
        bots.erase(bots.begin() + static_cast<std::ptrdiff_t>(*removed));
    }

    if (may_add) {
        // Uses the count after a removal, so the button already sits under the shortened list in
        // that frame: two bots left with rows of 40 px put it 2 x 40 + 6 = 86 px below the top.
        const float y = layout.top + static_cast<float>(bots.size()) * q + kAddInsetY;
        const Rect button{area.x0 + kAddInsetX, y, area.x0 + kAddInsetX + kAddWidth,
                          y + kAddHeight};
        if (menu_button(canvas, "botadd", button, "+ Add bot", {}, kAddLabelSize).clicked) {
            bots.push_back({free_bot_name(bots, roster), BotSkill::Bronze, 0, TeamChoice::Auto});
        }
    }
    // Both clips are undone here, in reverse order. A return added between the pushes and this
    // point would leave them in force for whatever is drawn next.
    canvas.painter.pop_clip();
    canvas.ui.pop_clip();
}

}  // namespace kr::menu
