#pragma once

#include <string_view>

#include "gameplay/server_state.h"

// The map vote's entry points. The vote rules themselves come with the chat
// and vote work; until then no vote is ever started, so each of these finds
// no running vote and does nothing.
namespace kr::gameplay {

void call_vote(ServerState& state, HostHooks& host, PlayerId player, std::string_view mission);
void cast_vote(ServerState& state, HostHooks& host, PlayerId player, bool yes);
// Counts the running vote among the voters; a passed vote forces the next
// mission and ends the round.
void tally_vote(ServerState& state, HostHooks& host);
// Closes the running vote with the reason and tells every client.
void fail_vote(ServerState& state, HostHooks& host, std::string_view reason);
void handle_map_list_request(ServerState& state, HostHooks& host, PlayerId player);

}  // namespace kr::gameplay
