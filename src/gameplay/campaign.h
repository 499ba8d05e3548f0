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
// Pushes the level's scale table again for damage s1, armour s2 and fire s3.
void set_level_scales(ServerState& state, HostHooks& host, float damage, float armour, float fire);
// One enemy bot of the named tank class, or of a class the level draws.
void spawn_enemy_bot(ServerState& state, HostHooks& host,
                     const std::optional<std::string>& tank_class);
// Starts the countdown to the next enemy wave again.
void reset_spawn_countdown(ServerState& state);
// The campaign's 5-second tick while a level runs.
void campaign_tick(ServerState& state, HostHooks& host);
// A tank destroyed in a campaign level.
void campaign_tank_destroyed(ServerState& state, HostHooks& host, ObjectId victim, bool killer_ok,
                             ObjectId killer);

}  // namespace kr::gameplay
