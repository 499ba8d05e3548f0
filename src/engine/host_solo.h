#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/host.h"
#include "gameplay/host_hooks.h"
#include "gameplay/server_state.h"
#include "shell/campaign_level.h"

// The host's side of the solo campaign and the other local games the menu
// starts: the campaign's levels read once, the cursor that walks them, the
// start of each level (skipping levels whose mission the game data lacks)
// with the player's reached mark, and the rules record of a level.
namespace kr::engine {

// The campaign's levels of data/campaign.ron, read the first time and kept;
// none (with "shell: no solo levels" at level 1) when there are none.
const std::vector<shell::CampaignLevel>* solo_levels(HostContext& host);

// Places a new cursor so that its next level is level n (below 2: level 1);
// false, the old cursor kept, when there are no levels or no level n.
bool select_solo_level(HostContext& host, std::uint32_t n);

// Starts the cursor's next level whose mission the game data has; with
// `restart` the campaign goes back to level 1 first unless the cursor was
// just placed and not used yet. Marks the level as reached for the player
// (progress.ron written when that changed). None when no level is left.
std::optional<gameplay::SoloStart> begin_solo_level(HostContext& host, bool restart);

// The rules record of a campaign level: each number its field read back
// leniently (0 when missing); an unknown level type is a battle.
gameplay::SoloLevelRules read_solo_level_rules(const shell::CampaignLevel& level);

// The menu's Start solo: the next campaign level on the local server, the
// local player joined. Stops the engine thread when the state is lent.
void start_solo(HostContext& host, gameplay::HostHooks& hooks);
// The menu's Tutorial: target practice, the local player joined.
void start_tutorial(HostContext& host, gameplay::HostHooks& hooks);

}  // namespace kr::engine
