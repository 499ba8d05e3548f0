#pragma once

// The right-hand panel of the Solo screen's status page: the campaign's
// score and lives, and the playback of the level tally just finished.

#include <cstdint>
#include <optional>

#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// Draws the panel in `content`: the score and lives of the overview
// (`level`, `score`, `lives`) and, with a tally, its playback against the
// input clock, kept in `animation`: each step's sound is queued once, and
// while the playback runs the panel asks for a repaint within 16 ms.
void level_tally_panel(MenuCanvas& canvas, MenuHost& host, const Rect& content,
                       TallyAnimation& animation, std::uint32_t level, std::int64_t score,
                       std::int32_t lives, const std::optional<SoloTally>& tally);

}  // namespace kr::menu
