#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/host/host.h"
#include "gameplay/host_hooks.h"
#include "gameplay/server_state.h"
#include "shell/campaign_level.h"

// The host's side of the solo campaign and the other local games the menu
// starts: the campaign's levels read once, the cursor that walks them, the
// start of each level (skipping levels whose mission the game data lacks)
// with the player's reached mark, the rules record of a level, the tally
// between levels that carries the player's figures on, and the records of a
// finished solo game.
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

// The solo screen's "Next level": the pending level cleared, the lives shown,
// the tank selection as the screen to return to, and the rules load the next
// campaign level (nothing while the state is lent).
void load_next_mission_now(SoloState& solo, const LocalLink& link, RulesPart& rules,
                           ClientPart& client, LegacyGuiPart& legacy, DialogEffects& effects,
                           gameplay::HostHooks& hooks);

// The solo screen shown between levels, with the legacy front end only. In a
// solo campaign of the local player's own server, a level won with lives
// left is tallied: the summary is kept for the screen and the figures after
// the tally (score, lives, the counters) go back into the player's record
// for the next level. With no life left the game is left and the cursor
// dropped. The solo screen becomes the content either way.
void prepare_next_solo_level(HostContext& host, gameplay::HostHooks& hooks);

// The end of a solo game, with the legacy front end only, once per game: the
// cursor (a new one on level 1 when there is none; nothing without levels)
// takes the local player's figures, the result goes into the player records,
// the high-score table and the progress (host_record_solo_game_end), the
// game-over figures are kept, and the game-over screen becomes the content.
void finish_solo_game(SoloState& solo, UserDataPart& user, const DataPart& data, ConsoleLog& log,
                      const LocalLink& link, const RulesPart& rules, LegacyGuiPart& legacy,
                      DialogEffects& effects);

// The solo game-over screen's leave: the cursor dropped, the time scale back
// to 1, the game left with the tank selection to return to.
void leave_to_screen(HostContext& host, gameplay::HostHooks& hooks);

// The menu's Start solo: the next campaign level on the local server, the
// local player joined. Stops the engine thread when the state is lent.
void start_solo(LocalLink& link, RulesPart& rules, ClientPart& client, ConsoleLog& log,
                LegacyGuiPart& legacy, DialogEffects& effects, gameplay::HostHooks& hooks,
                ClientSideEvents& client_side);
// The menu's Tutorial: target practice, the local player joined.
void start_tutorial(LocalLink& link, RulesPart& rules, ClientPart& client, ConsoleLog& log,
                    LegacyGuiPart& legacy, DialogEffects& effects, gameplay::HostHooks& hooks,
                    ClientSideEvents& client_side);
// The menu's Host: a network game on the mission in the mode the custom
// game's set-up chose (scrum, teams), the local player joined, the join
// screen to come back to; the player-AI toggle of an earlier game does not
// carry into it. Stops the engine thread when the state is lent.
void host_game(LocalLink& link, RulesPart& rules, ClientPart& client, ConsoleLog& log,
               LegacyGuiPart& legacy, DialogEffects& effects, gameplay::HostHooks& hooks,
               ClientSideEvents& client_side, std::string_view mission);

}  // namespace kr::engine
