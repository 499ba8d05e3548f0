#pragma once

#include <optional>
#include <vector>

#include "shell/hiscores.h"
#include "shell/level_tally.h"
#include "shell/mission_catalog.h"
#include "shell/solo_run.h"

// What the host keeps of the solo game (host_solo.h).
namespace kr::engine {

struct SoloState {
    // The solo game being played, if any: the campaign cursor.
    std::optional<shell::SoloRun> run;
    // The campaign's levels, read once.
    std::optional<std::vector<shell::CampaignLevel>> levels;
    // The tally of the level just won, for the solo screen; dropped when the
    // cursor is replaced or the level is left.
    std::optional<shell::LevelTally> level_summary;
    // For the game-over screen of the last solo game: whether its score
    // entered the high-score table and at which rank (10 when it did not),
    // and whether its end has been recorded and shown, which a new campaign
    // start clears.
    bool hiscore_found = false;
    unsigned hiscore_rank = static_cast<unsigned>(shell::kHiScoreTableSize);
    bool game_over_shown = false;
    // Raised with the game-over screen for the menus, which take it.
    bool game_over_request = false;
};

}  // namespace kr::engine
