#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gameplay/server_state.h"

// Map votes in a network game: a player calls a vote for a mission of the
// rotation, the others vote yes or no for 30 seconds, and a strict majority
// of yes ends the round and makes the mission the next one. Also the map
// list the clients' vote menu shows.
namespace kr::gameplay {

struct HostHooks;

// How long a vote runs.
inline constexpr std::uint32_t kVoteDurationMs = 30000;
// How soon a player may change their vote, or ask for the map list again.
inline constexpr std::uint32_t kVoteRepeatMs = 1000;

// Starts a vote for the rotation mission the text names; every refusal is a
// notice to the caller, whose yes counts at once.
void call_vote(ServerState& state, HostHooks& host, PlayerId player, std::string_view requested);
// A yes or no for the running vote; at most one change a second.
void cast_vote(ServerState& state, HostHooks& host, PlayerId player, bool yes);
// Counts the running vote among the players who may vote: passes it on a
// strict majority of yes, fails it once it cannot pass, otherwise sends the
// status.
void tally_vote(ServerState& state, HostHooks& host);
// Closes the running vote with the reason and tells every client.
void fail_vote(ServerState& state, HostHooks& host, std::string_view reason);
// The vote's status to every player who may vote.
void send_vote_status(const ServerState& state, HostHooks& host);
// The rotation entry the text names: the first whose file stem or title
// (ASCII case ignored, the text trimmed) equals it, else the only one that
// contains it; none otherwise.
std::optional<std::string> find_rotation_mission(ServerState& state, HostHooks& host,
                                                 std::string_view requested);
// Sends the rotation's map list, at most once a second per player.
void handle_map_list_request(ServerState& state, HostHooks& host, PlayerId player);

void send_vote_notice(HostHooks& host, PlayerId player, std::string_view text);
void broadcast_vote_notice(ServerState& state, HostHooks& host, std::string_view text);

}  // namespace kr::gameplay
