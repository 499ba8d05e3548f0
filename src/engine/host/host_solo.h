#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/host/host.h"
#include "gameplay/host_hooks.h"
#include "gameplay/server_state.h"
#include "shell/campaign_level.h"

// The host's side of the solo campaign: the campaign's levels read once, the
// cursor that walks them, the start of each level (skipping levels whose
// mission the game data lacks) with the player's reached mark, the rules
// record of a level and the tally between levels that carries the player's
// figures on. The menu's starts of local games and the end of a solo game
// are the local games' (local_games.h).
namespace kr::engine {

// The campaign's levels of data/campaign.ron, read the first time and kept;
// none (with "shell: no solo levels" at level 1) when there are none.
const std::vector<shell::CampaignLevel>* solo_levels(SoloState& solo, const DataPart& data,
                                                     ConsoleLog& log);

// Places a new cursor so that its next level is level n (below 2: level 1),
// dropping the level summary and the last game's game-over figures; false,
// everything kept, when there are no levels or no level n.
bool select_solo_level(SoloState& solo, const DataPart& data, ConsoleLog& log, std::uint32_t n);

// Starts the cursor's next level whose mission the game data has; with
// `restart` the campaign goes back to level 1 first unless the cursor was
// just placed and not used yet. Marks the level as reached for the player
// (progress.ron written when that changed). None when no level is left.
std::optional<gameplay::SoloStart> begin_solo_level(SoloState& solo, const DataPart& data,
                                                    UserDataPart& user, ConsoleLog& log,
                                                    bool restart);

// The rules record of a campaign level: each number its field read back
// leniently (0 when missing); an unknown level type is a battle.
gameplay::SoloLevelRules read_solo_level_rules(const shell::CampaignLevel& level);

// The local player's figures that a campaign level hands on, in the cursor's
// terms: lives and campaign score, the kills still to tally (bronze, silver
// and gold tanks from the class kills, brains), the brain goal (the
// mission's brain count), the survival mark (the level's deaths: not 0, no
// survival bonus), the boss mark (boss kills: not 0, a boss bonus due), and
// the match's campaign level and counter. Each 0 where the record has none
// or there is no local player. Stops the engine thread when the state is
// lent.
struct SoloTally {
    std::int32_t lives = 0;
    double score = 0;
    std::array<std::int32_t, 4> kills{};
    std::int32_t brain_goal = 0;
    std::int32_t survival_bonus_done = 0;
    std::int32_t boss_bonus_due = 0;
    std::uint32_t position = 0;
    std::uint32_t level_number = 0;
    bool operator==(const SoloTally&) const = default;
};
SoloTally solo_tally(const LocalLink& link, const RulesPart& rules);

// The tally's figures into the cursor.
void take_solo_tally(shell::SoloRun& run, const SoloTally& tally);

// The scales of the cursor's current level (its own copy, jumps applied)
// pushed to the rules again; nothing without a current level or while the
// state is lent.
void apply_solo_level_scales(const SoloState& solo, RulesPart& rules, gameplay::HostHooks& hooks);

// The HUD's lives: the local player's lives in decimal, empty when its record
// has none, "3" without a local player.
void show_local_lives(ClientPart& client, const LocalLink& link, const RulesPart& rules);

// Before the next level: the cursor's kills still to tally are forgotten,
// the level summary dropped, and the local player's boss kills and deaths
// start again from 0. Nothing without a cursor.
void clear_pending_level(SoloState& solo, const LocalLink& link, RulesPart& rules);

// The solo screen shown between levels, with the legacy front end only. In a
// solo campaign of the local player's own server, a level won with lives
// left is tallied: the summary is kept for the screen and the figures after
// the tally (score, lives, the counters) go back into the player's record
// for the next level. With no life left the game is left and the cursor
// dropped. The solo screen becomes the content either way.
void prepare_next_solo_level(HostContext& host, gameplay::HostHooks& hooks);

// The solo game-over screen's leave: the cursor dropped, the time scale back
// to 1, the game left with the tank selection to return to.
void leave_to_screen(HostContext& host, gameplay::HostHooks& hooks);

}  // namespace kr::engine
