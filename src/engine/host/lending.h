#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/host/host.h"
#include "gameplay/host_hooks.h"
#include "gameplay/kill_stats.h"
#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// The server state belongs to the host but the rules change it while they
// call the host back, so every call into the rules borrows it: the state
// leaves the host's slot, goes to the rules with the host's interface and
// comes back. While it is out the slot is empty; a rules entry reached again
// from inside a call finds it so and is skipped.
namespace kr::engine {

inline constexpr std::string_view kStateReadWhileLent = "server state read while the server runs";
inline constexpr std::string_view kStateChangedWhileLent =
    "server state changed while the server runs";

// The state for host code outside a rules call; stops the engine thread when
// it is lent.
const gameplay::ServerState& read_server_state(const RulesPart& rules);
gameplay::ServerState& change_server_state(RulesPart& rules);

// Lends the state to `call` (ServerState&, HostHooks&), carrying the host's
// rules random state in and out, and puts it back. False, with `call` not
// run, when the state is already lent.
template <typename Call>
bool lend_server_state(RulesPart& rules, gameplay::HostHooks& hooks, Call&& call) {
    if (!rules.server_state) {
        return false;
    }
    std::unique_ptr<gameplay::ServerState> state = rules.server_state.lend();
    state->random_seed = rules.match.rules_random_state;
    std::forward<Call>(call)(*state, hooks);
    rules.match.rules_random_state = state->random_seed;
    // Whatever a nested operation may have stored meanwhile gives way to the
    // state that was lent.
    rules.server_state.give_back(std::move(state));
    return true;
}

// lend_server_state for callers to which a lent state is a broken invariant:
// stops the engine thread with kStateChangedWhileLent.
template <typename Call>
void lend_server_state_or_stop(RulesPart& rules, gameplay::HostHooks& hooks, Call&& call) {
    if (!lend_server_state(rules, hooks, std::forward<Call>(call))) {
        change_server_state(rules);
    }
}

// The rules' verdict on a peer ("local" for the local link): a rejection
// reason, or "" to let it in; "" too while the state is lent.
std::string rules_connect_check(RulesPart& rules, gameplay::HostHooks& hooks,
                                std::string_view address);

// Makes the connection a match player and binds it to the new player id; the
// arguments are name, team and tank, each "" when missing. The local link's
// server end joins as the local kind, any other connection as remote.
void rules_client_enters(RulesPart& rules, const LocalLink& link, gameplay::HostHooks& hooks,
                         ClientId id, std::span<const std::string> connect_args);

// The player id bound to the connection.
std::optional<gameplay::PlayerId> player_connection(const MatchState& match, ClientId id);

// These three drop what they carry without a message when the connection has
// no player or the state is lent.
void connection_client_command(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id,
                               const gameplay::ClientCommand& command);
void connection_phase1_ack(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id,
                           std::string_view mission_counter);
void send_phase3_to_connection(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id);

// Takes the connection's player out of the match; the binding stays for the
// unbind that follows.
void rules_drop_connection(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id);
// Removes the binding and, when there was one, the player's record.
void unbind_connection_player(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id);

// A host timer of the rules; dropped unrun while the state is lent.
void dispatch_rules_timer(RulesPart& rules, gameplay::HostHooks& hooks, std::uint32_t timer_id);

// The game step's world events for the match. While no remote client has
// its mission loaded nobody else needs the changed statistics, so they go
// straight to the local player's score board; otherwise the session's rows
// broadcast takes them to everybody.
void dispatch_server_event(RulesPart& rules, const LocalLink& link, const SessionPart& session,
                           ClientPart& client, gameplay::HostHooks& hooks,
                           std::span<const gameplay::HostEvent> events, std::uint64_t step);

// The statistics rows (player id, kills, deaths, assists) on the local
// player's score board, in place of the ones it had; nothing without a
// local player.
void post_local_player_rows(const LocalLink& link, ClientPart& client,
                            std::span<const std::array<std::uint32_t, 4>> rows);

// The console's kick and ban: "kick" in any letter case kicks, any other
// word bans.
// False when the state is lent.
bool console_kick_or_ban(RulesPart& rules, gameplay::HostHooks& hooks, std::string_view word,
                         gameplay::PlayerId player);
// The console's mission load; false when the state is lent.
bool console_load_mission(RulesPart& rules, gameplay::HostHooks& hooks, std::string_view mission);

// The solo campaign's next level: the local player's connect arguments
// (name, no team, tank), none while the state is lent.
std::optional<std::vector<std::string>> rules_start_solo_level(RulesPart& rules,
                                                               gameplay::HostHooks& hooks);

// Target practice: the local player's connect arguments (name, team, tank),
// none while the state is lent.
std::optional<std::vector<std::string>> rules_start_target_practice(RulesPart& rules,
                                                                    gameplay::HostHooks& hooks);

// A copy of the local player's match record: the player the local link's
// server end is bound to. None without one, also while the state is lent.
std::optional<gameplay::MatchPlayer> local_match_player(const LocalLink& link,
                                                        const RulesPart& rules);

}  // namespace kr::engine
