#pragma once

// The solo campaign: the level chooser, or between levels the status page
// with the level tally; and the table of the best solo runs.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/lists.h"
#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// The chooser while no solo game runs and the campaign lists more than one
// level, else the status page. Answers StartSolo, StartSoloAt (level 2 or
// more) or LeaveGame.
std::optional<MenuAction> solo_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);
// Never answers an action; OK and Enter go back to the screen below.
std::optional<MenuAction> high_scores_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host);

// The numbers of the unlocked levels, in list order.
std::vector<std::uint32_t> selectable_level_numbers(std::span<const SoloLevelEntry> levels);
// A level as the list names it: the title, then " II" to " VI" for the
// second to sixth use of its mission, or " (7)" and up from the seventh.
std::string level_display_name(std::string_view title, std::uint32_t occurrence);
// One row per level, the locked ones dimmed; the selected level's name in
// gold.
std::vector<ListRow> solo_level_rows(std::span<const SoloLevelEntry> levels,
                                     std::optional<std::uint32_t> selected);
// One row per entry: rank, name, score, level; the latest row's name and
// score in gold.
std::vector<ListRow> high_score_rows(std::span<const HighScoreRow> rows,
                                     std::optional<std::uint64_t> latest);

}  // namespace kr::menu
