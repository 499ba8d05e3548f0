#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/host_hooks.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// Where tanks come into the match: spawn points drawn from the mission's
// drop-point groups, the player's tank made and bound to its connection, the
// goal placed, and the campaign's extra lives.
namespace kr::gameplay {

struct HostHooks;

// Where every pick lands when the mission has no usable spawn group.
inline constexpr std::string_view kDefaultSpawnTransform = "0 0 300 1 0 0 0";

// The members of a mission group of that name; none without such a group.
using GroupLookup = std::function<std::optional<std::vector<GroupMember>>(std::string_view)>;
using ErrorLine = std::function<void(std::string_view)>;

// The draw of pick_spawn_point on any source of groups and any generator
// state, for a caller that has the mission but no host.
std::string draw_spawn_point(std::uint32_t& seed, std::string_view prefix,
                             const GroupLookup& members_of, const ErrorLine& error);

// A transform text drawn from the group `prefix` + "PlayerDropPoints", else
// from "PlayerDropPoints". Steps the rules' generator once per pick, twice
// when the drawn member is a nested group. The empty text for a nested group
// without points.
std::string pick_spawn_point(ServerState& state, HostHooks& host, std::string_view prefix);

// The spawn group's prefix for the player: "Blue" in the campaign and in
// target practice, the team's colour in a team game that is not a scrum,
// else none.
std::string spawn_prefix_of(const ServerState& state, PlayerId player);

// Gives the player a new tank at a spawn point of its team's group.
void respawn_player(ServerState& state, HostHooks& host, PlayerId player);

// Makes the player's tank at the transform, names and colours it and lets
// the player's connection steer it. A tank the player still has is taken
// out of the match first, so that no orphan tank keeps scoring for its
// owner. The new tank, or none when no tank was made.
std::optional<ObjectId> create_player_tank(ServerState& state, HostHooks& host, PlayerId player,
                                           std::string_view transform);

// A tank of no player (a target, a campaign enemy) of the tank class: entered
// as the rules' own (owner kind 0) and as a mission object, placed at a spawn
// point of the green group, given its class's AI and put in `team`. None
// when the host made no tank.
std::optional<ObjectId> spawn_unowned_tank(ServerState& state, HostHooks& host,
                                           std::uint16_t tank_class, std::string_view team);

// Makes the mission's "Goal" from "DefaultGoal" when it has none and moves
// it to a drawn spawn point; the goal's object id, none without one.
std::optional<ObjectId> ensure_goal(ServerState& state, HostHooks& host);

// One life per 10000 campaign points crossed between the old and the new
// score, announced with the "SPExtra" sound and the new lives count.
void award_extra_lives(ServerState& state, HostHooks& host, std::uint32_t target_kind,
                       PlayerId target, double old_score, double new_score);

// The player's campaign score; 0 for anything but a scoring player with one.
double campaign_score_of(const std::map<PlayerId, MatchPlayer>& players, std::uint32_t target_kind,
                         PlayerId target);

}  // namespace kr::gameplay
