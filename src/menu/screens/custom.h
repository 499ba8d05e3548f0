#pragma once

// The Custom game screen: the map list with the chosen map's picture, the
// options (mode, round length, health floor, tank and, in team modes, team)
// and the bot rows; Launch hands the choices to the engine. The choices
// live in MenuState::custom_game, so they outlast the screen and a launched
// game. Also the two picture painters the Garage shares: the cropped
// picture cell and the texture fitted at its natural size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// Ctrl+Enter or Launch answers StartCustom with the record as it stands;
// nothing is checked here (the engine refuses a mission it does not have).
// Back pops the screen when another lies below it. Covered, no key acts
// and nothing launches.
std::optional<MenuAction> custom_game_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

// The framed cell over `rect`: the picture's centre part with the
// proportions of the cell's inside (rect shrunk by 7), `aspect` being the
// picture's width / height, and the sunken edge. Without a picture only the
// frame and the edge.
void map_picture_cell(MenuCanvas& canvas, const PainterTexture* picture, const Rect& rect,
                      float aspect);

// The whole texture from (x, y), snapped to whole physical pixels, scaled
// down to fit max_width x max_height and never enlarged; answers the
// rectangle it painted.
Rect fitted_texture_at(MenuCanvas& canvas, const PainterTexture& texture, float x, float y,
                       float max_width, float max_height);

// A length in points as a physical pixel count: 0 for a negative one,
// saturated at the 32-bit range.
std::uint32_t physical_pixels(float points, float ppp);

// The round length after one step (+1 or -1): by 1 below 10 minutes, by 5
// from 10, kept to 1..60.
std::uint32_t step_round_minutes(std::uint32_t minutes, int step);

// The tank `step` (+1 or -1) from `index`, passing locked tanks in the same
// direction, n moves at most: with every other tank locked it comes back.
// 0 for an empty list.
std::uint64_t step_unlocked_tank(const std::vector<TankChoice>& tanks, std::uint64_t index,
                                 int step);

// The row of `modes` whose mode id is `mode`, if any.
std::optional<std::size_t> game_mode_row(const std::vector<GameModeRow>& modes, std::uint32_t mode);

// The option controls the custom game and the Host tab share, each a value
// stepper (or the team choices) that edits its value in place.
// The mode's name ("-" without modes); a step takes the next or previous
// row's mode id, wrapping.
void game_mode_stepper(MenuCanvas& canvas, std::string_view id, const Rect& rect,
                       const std::vector<GameModeRow>& modes, std::uint32_t& mode);
// "{} min", stepped by step_round_minutes.
void round_minutes_stepper(MenuCanvas& canvas, std::string_view id, const Rect& rect,
                           std::uint32_t& minutes);
// The tank's name (empty beyond the list), stepped past locked tanks.
void player_tank_stepper(MenuCanvas& canvas, std::string_view id, const Rect& rect,
                         const std::vector<TankChoice>& tanks, std::uint64_t& index);
// "Auto", "Green", "Blue"; any other team shows as Blue.
void team_choice_row(MenuCanvas& canvas, std::string_view id, const Rect& rect, TeamChoice& team);

}  // namespace kr::menu
