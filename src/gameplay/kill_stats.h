#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "gameplay/match_helpers.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// Kills, deaths and assists of the running game, kept from the host's
// per-step damage and kill reports, and the assist points.
namespace kr::gameplay {

struct HostHooks;

// Report kinds.
inline constexpr std::uint32_t kTankDestroyed = 0;          // b: the tank
inline constexpr std::uint32_t kTankDestroyedByObject = 1;  // a: killer, b: the tank
inline constexpr std::uint32_t kTankDamaged = 2;            // a: the tank, b: attacker

struct HostEvent {
    std::uint32_t kind = kTankDestroyed;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    bool operator==(const HostEvent&) const = default;
};

// A hit older than this when its target is destroyed earns no assist.
inline constexpr std::uint64_t kAssistWindowMs = 5000;

using DamageLog = std::unordered_map<ObjectId, std::vector<DamageHit>>;

// The id of the player's team: the team of team_table with the player's team
// index; none without a record, a team or a table.
std::optional<std::uint32_t> team_id_of(const ServerState& state, PlayerId player);

// Whether the killer destroying the victim counts as a kill: not a suicide,
// and in a team game not a kill of a team mate. Tank destruction counts
// `kills` by the same test as the statistics, so the two never disagree.
bool counts_as_kill(const ServerState& state, std::optional<PlayerId> victim, PlayerId killer);

// The rules' per-step hand-over of the host's reports, `now` being the
// world's clock. The first hand-over of a game empties the statistics of the
// previous one.
void handle_host_event(ServerState& state, HostHooks& host, std::span<const HostEvent> events,
                       std::uint64_t now);

// One entry per attacker, moved to the end with the time of its last hit.
void record_damage(DamageLog& log, ObjectId tank, PlayerId attacker, std::uint64_t now);

// Counts the death, the kill and the assists of a destroyed tank and returns
// the assisting players in the order of their hits. The tank's damage log
// ends here.
std::vector<PlayerId> record_kill(ServerState& state, ObjectId tank, std::optional<PlayerId> victim,
                                  std::optional<PlayerId> killer, std::uint64_t now, bool teams,
                                  const TeamMemberships& memberships);

// The statistics as the score board takes them: player id, kills, deaths
// and assists, one row per player in id order.
std::vector<std::array<std::uint32_t, 4>> kill_stats_rows(const ServerState& state);

}  // namespace kr::gameplay
