#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// The solo campaign's entry points that the match flow calls. The campaign
// rules themselves come with the campaign work; until then a level has no
// mission, no scales, no waves, no enemies and no boss.
namespace kr::gameplay {

// The mission of the level to play ("" when the host has none).
std::string start_campaign_level(ServerState& state, HostHooks& host);
// The nine medal tank kinds' scales for the level, given to the host.
void load_tank_scales(ServerState& state, HostHooks& host);
// Files the first campaign tick and returns its timer id (none while the
// campaign files no ticks).
std::optional<std::uint32_t> start_campaign_ticks(ServerState& state, HostHooks& host);
// The level's first enemies (and its boss), placed when the round starts.
void spawn_level_bots(ServerState& state, HostHooks& host);
// The campaign's 5-second tick while a level runs.
void campaign_tick(ServerState& state, HostHooks& host);
// A tank destroyed in a campaign level.
void campaign_tank_destroyed(ServerState& state, HostHooks& host, ObjectId victim, bool killer_ok,
                             ObjectId killer);

}  // namespace kr::gameplay
