#pragma once

// The selectors the custom game screen and the Host tab share: the map list
// to pick one map from, the rotation list that builds an ordered map
// rotation, the Health floor stepper, and the bot rows editor with the bot
// records it starts from. None keeps state between frames: the choice, the
// rotation and the bots are the caller's, the health floor the host's, the
// scroll positions the toolkit's per-id memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/lists.h"
#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"

namespace kr::menu {

// ---- Map lists ----

// The colour a world name is shown in; the comparison is exact.
Rgba world_colour(std::string_view world);

std::vector<std::string> map_name_texts(std::span<const MissionRow> rows);
std::vector<std::string> map_world_texts(std::span<const MissionRow> rows);
// Per row, its 1-based place in the rotation (the first entry equal to its
// path) in decimal, or an empty text when it is not in the rotation.
std::vector<std::string> rotation_position_texts(std::span<const MissionRow> rows,
                                                 std::span<const std::string> rotation);
std::vector<ListRow> map_choice_rows(std::span<const MissionRow> rows, float name_x, float world_x);
std::vector<ListRow> rotation_choice_rows(std::span<const MissionRow> rows,
                                          std::span<const std::string> positions, float position_x,
                                          float name_x, float world_x);

struct MapClick {
    bool clicked = false;
    std::size_t row = 0;
};

// The framed list of maps with Name and World; the row whose path equals
// `choice` is highlighted. A click (a double click too) is reported; the
// caller applies it.
MapClick map_choice_list(MenuCanvas& canvas, std::string_view id, const Rect& rect,
                         std::span<const MissionRow> rows, std::string_view choice);

// The same list with a leading "#" column; a click adds the map to the
// rotation or takes its first occurrence out (never the last entry), a
// double click leaves it alone in the rotation.
void rotation_choice_list(MenuCanvas& canvas, std::string_view id, const Rect& rect,
                          std::span<const MissionRow> rows, std::vector<std::string>& rotation);

// The Health stepper over the host's health floor, written at every step.
void health_floor_row(MenuCanvas& canvas, MenuHost& host, std::string_view id, const Rect& rect);

// ---- Bot rows ----

// The tanks a bot may drive: the first three of the host's tank choices.
std::vector<TankChoice> bot_tank_choices(std::span<const TankChoice> tanks);
// The bots a new custom game starts with: up to three roster names, Bronze,
// Silver, Gold on successive tanks, team Auto.
std::vector<BotSetup> default_bot_setups(std::span<const std::string> roster,
                                         std::span<const TankChoice> bot_tanks);
// A bot name as shown: trailing white space off, and a trailing "[bot]" tag
// (any ASCII case) off when something other than white space precedes it.
std::string strip_bot_tag(std::string_view name);

// A bot's value of column 0 (skill), 1 (tank: empty beyond the list) or 2
// (team), as shown.
std::string bot_cell_text(const BotSetup& bot, std::size_t column,
                          std::span<const TankChoice> bot_tanks);
// A click on that value: skill, tank and team each to the next, wrapping.
void step_bot_cell(BotSetup& bot, std::size_t column, std::span<const TankChoice> bot_tanks);
// The name of a bot added now: the first roster name no bot has, else
// "Bot " and the count after the addition.
std::string free_bot_name(const std::vector<BotSetup>& bots, std::span<const std::string> roster);

// The cross of a bot's remove button on its face, bright while hovered.
void remove_cross(MenuCanvas& canvas, const Rect& face, bool hovered);

// One clickable value column of the bot rows, its offset from the list
// area's left edge.
struct BotCellColumn {
    float offset = 0.0f;
    float width = 0.0f;
};
struct BotRowLayout {
    // The first row's top, scrolled.
    float top = 0.0f;
    float row_height = 30.0f;
    float name_width = 60.0f;
    // Skill, Tank and, in team modes, Team.
    std::vector<BotCellColumn> columns;
};

// The row height for a list area of that height and bot limit.
float bot_row_height(float area_height, std::uint64_t limit);
// The scrolled content: the rows, and room for "+ Add bot" below the limit.
float bot_content_height(std::size_t bots, std::uint64_t limit, float row_height);

// The heading, the framed table with its header and the scrolling rows.
void bot_rows_panel(MenuCanvas& canvas, std::vector<BotSetup>& bots,
                    std::span<const TankChoice> bot_tanks, std::span<const std::string> roster,
                    std::uint64_t limit, bool teams, const Rect& rect);
// The rows inside the list area, clipped to it: each value cell steps on a
// click, the remove button takes its row out, "+ Add bot" appends one.
void bot_rows_list(MenuCanvas& canvas, const Rect& area, std::vector<BotSetup>& bots,
                   const BotRowLayout& layout, std::span<const TankChoice> bot_tanks, bool teams,
                   bool may_add, std::span<const std::string> roster);

}  // namespace kr::menu
