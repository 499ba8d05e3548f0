/*
 * Gives the gameplay rules their server state for the length of one call. An entry passes
 * lend_server_state a callback that works on the lent state, and results needed afterwards are
 * copied into locals the callback captures. Outside a loan the state is reached through
 * read_server_state and change_server_state, which panic when it is away. match.connection_players
 * ties connections to players: it is filled when a client enters, consulted by the per-connection
 * entries and cleared by unbind_connection_player.
 */
#include "engine/host/lending.h"

#include <algorithm>
#include <string>

#include "engine/host/local_link.h"
#include "gameplay/client_commands.h"
#include "gameplay/client_players.h"
#include "gameplay/join_leave.h"
#include "gameplay/kick_ban.h"
#include "gameplay/match_flow.h"
#include "gameplay/mission_phases.h"
#include "gameplay/player_names.h"
#include "gameplay/server_start.h"
#include "gameplay/target_practice.h"
#include "gameplay/timed_event.h"
#include "platform/ascii.h"
#include "platform/panic.h"

namespace kr::engine {

// An empty server_state means the state is lent out, so a read at that moment is a programming
// error and ends in a panic instead of an empty dereference.
const gameplay::ServerState& read_server_state(const RulesPart& rules) {
    if (!rules.server_state) {
        platform::panic(std::string(kStateReadWhileLent));
    }
    return *rules.server_state;
}

// The same guard as for reading, with a text of its own, so that the panic tells a change from a
// read.
gameplay::ServerState& change_server_state(RulesPart& rules) {
    if (!rules.server_state) {
        platform::panic(std::string(kStateChangedWhileLent));
    }
    return *rules.server_state;
}

// The reason is carried out through a captured local, as the loan's own result is not the text. It
// stays empty if the callback did not run.
std::string rules_connect_check(RulesPart& rules, gameplay::HostHooks& hooks,
                                std::string_view address) {
    std::string reason;
    lend_server_state(rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
        reason = gameplay::check_connect_request(state, h, address);
    });
    return reason;
}

// Creates the player for a new connection, binds the two and lets the player enter, all within one
// loan.
void rules_client_enters(RulesPart& rules, const LocalLink& link, gameplay::HostHooks& hooks,
                         ClientId id, std::span<const std::string> connect_args) {
    // Missing arguments read as empty text: a list holding just "Ann" enters with "Ann", "" and
    // "".
    const auto arg = [&](std::size_t i) {
        return i < connect_args.size() ? std::string_view(connect_args[i]) : std::string_view();
    };
    // The connection is local only when it is the server end of the host's own link; without such
    // a link every id counts as remote.
    const auto kind = link.server_end == id ? gameplay::ConnectionKind::local_client
                                            : gameplay::ConnectionKind::remote_client;
    lend_server_state(rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
        const gameplay::PlayerId player = gameplay::add_match_player(state, h, kind);
        // Bound before the player enters, so that what the rules send it while
        // entering already finds its connection.
        rules.match.connection_players[id] = player;
        gameplay::client_enters_game(state, h, player, arg(0), arg(1), arg(2));
    });
}

// Gives nullopt both for a connection that has not entered yet and for one already unbound.
std::optional<gameplay::PlayerId> player_connection(const MatchState& match, ClientId id) {
    const auto found = match.connection_players.find(id);
    if (found == match.connection_players.end()) {
        return std::nullopt;
    }
    return found->second;
}

namespace {

// Lends the state to a rules entry for the connection's player; nothing for
// a connection without one.
template <typename Call>
void lend_for_player(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id, Call&& call) {
    // Looked up before the loan, so a connection without a player causes no loan at all. The id is
    // a copy and stays valid even if the call changes the connection map.
    const auto player = player_connection(rules.match, id);
    if (!player) {
        return;
    }
    lend_server_state(rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
        call(state, h, *player);
    });
}

}  // namespace

// The player comes from the connection's binding and not from the command, so a client acts as the
// player bound to its own connection.
void connection_client_command(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id,
                               const gameplay::ClientCommand& command) {
    lend_for_player(
        rules, hooks, id,
        [&](gameplay::ServerState& state, gameplay::HostHooks& h, gameplay::PlayerId player) {
            gameplay::handle_client_command(state, h, player, command);
        });
}

// The counter is handed on as the text it arrived as; nothing is parsed or compared here.
void connection_phase1_ack(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id,
                           std::string_view mission_counter) {
    lend_for_player(
        rules, hooks, id,
        [&](gameplay::ServerState& state, gameplay::HostHooks& h, gameplay::PlayerId player) {
            gameplay::ack_mission_phase1(state, h, player, mission_counter);
        });
}

void send_phase3_to_connection(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id) {
    lend_for_player(
        rules, hooks, id,
        [&](gameplay::ServerState& state, gameplay::HostHooks& h, gameplay::PlayerId player) {
            gameplay::send_mission_phase3(state, h, player);
        });
}

// Runs the rules' drop for the player but does not erase the binding itself; that is left to
// unbind_connection_player.
void rules_drop_connection(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id) {
    lend_for_player(rules, hooks, id,
                    [&](gameplay::ServerState& state, gameplay::HostHooks& h,
                        gameplay::PlayerId player) { gameplay::drop_client(state, h, player); });
}

// Ends the tie between connection and player and removes the player from the state. A second call
// for the same id finds no binding and does nothing.
void unbind_connection_player(RulesPart& rules, gameplay::HostHooks& hooks, ClientId id) {
    const auto found = rules.match.connection_players.find(id);
    if (found == rules.match.connection_players.end()) {
        return;
    }
    // Copied first, because erasing the entry invalidates the iterator. The binding goes before
    // the loan, so while remove_player runs, a lookup of this connection already finds no player.
    const gameplay::PlayerId player = found->second;
    rules.match.connection_players.erase(found);
    lend_server_state(rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
        gameplay::remove_player(state, h, player);
    });
}

void dispatch_rules_timer(RulesPart& rules, gameplay::HostHooks& hooks, std::uint32_t timer_id) {
    lend_server_state(rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
        gameplay::dispatch_timed_event(state, h, timer_id);
    });
}

// Hands the step's events to the rules, then brings the local player's list up to date when kill
// statistics changed and no loaded client is among the session's clients.
void dispatch_server_event(RulesPart& rules, const LocalLink& link, const SessionPart& session,
                           ClientPart& client, gameplay::HostHooks& hooks,
                           std::span<const gameplay::HostEvent> events, std::uint64_t step) {
    lend_server_state(rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
        gameplay::handle_host_event(state, h, events, step);
    });
    // server_state is tested before stats_changed is read through it, and a host without a client
    // end has no local list to update.
    if (!link.client_end || !rules.server_state || !rules.server_state->stats_changed) {
        return;
    }
    const bool remote_loaded =
        std::any_of(session.block.clients.begin(), session.block.clients.end(),
                    [](const auto& entry) { return entry.second.loaded; });
    // With a loaded client present the function stops with stats_changed still set, so the change
    // is not lost for later readers.
    if (remote_loaded) {
        return;
    }
    // The loan is over here, so the state is fetched anew. Clearing the flag makes one change post
    // its rows once instead of at every following step.
    gameplay::ServerState& state = change_server_state(rules);
    state.stats_changed = false;
    post_local_player_rows(link, client, gameplay::kill_stats_rows(state));
}

// Applies the rows directly, with no message in between, through the same apply_player_rows call
// that a joined client uses for a remote server's rows.
void post_local_player_rows(const LocalLink& link, ClientPart& client,
                            std::span<const std::array<std::uint32_t, 4>> rows) {
    if (link.client_end) {
        gameplay::apply_player_rows(client.client_play.player_list, rows, true);
    }
}

bool console_kick_or_ban(RulesPart& rules, gameplay::HostHooks& hooks, std::string_view word,
                         gameplay::PlayerId player) {
    // "KICK" kicks too: an operator's capitals must not turn a kick into a
    // ban.
    const bool kick = equals_ignore_ascii_case(word, "kick");
    // The result is the loan's own; what the kick or ban did to the player is not reported. Any
    // word other than "kick" takes the ban branch.
    return lend_server_state(rules, hooks,
                             [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                 if (kick) {
                                     gameplay::admin_kick_player(state, h, player);
                                 } else {
                                     gameplay::admin_ban_player(state, h, player);
                                 }
                             });
}

// As with console_kick_or_ban, the result comes from the loan and does not tell whether the
// mission could be loaded.
bool console_load_mission(RulesPart& rules, gameplay::HostHooks& hooks, std::string_view mission) {
    return lend_server_state(rules, hooks,
                             [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                 gameplay::load_mission_stage1(state, h, mission, false);
                             });
}

// The list is filled only inside the callback, so nullopt tells the caller that the rules were not
// run.
std::optional<std::vector<std::string>> rules_start_solo_level(RulesPart& rules,
                                                               gameplay::HostHooks& hooks) {
    std::optional<std::vector<std::string>> args;
    lend_server_state(rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
        const auto given = gameplay::host_solo_level(state, h);
        // The middle entry is left empty to keep three places, the one that
        // rules_start_target_practice fills with the team.
        args = std::vector<std::string>{given[0], "", given[1]};
    });
    return args;
}

std::optional<std::vector<std::string>> rules_start_target_practice(RulesPart& rules,
                                                                    gameplay::HostHooks& hooks) {
    std::optional<std::vector<std::string>> args;
    lend_server_state(rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
        const gameplay::JoinDetails join = gameplay::host_target_practice(state, h);
        // The order is fixed as name, team, tank, because a plain list of strings is read by
        // position.
        args = std::vector<std::string>{join.name, join.team, join.tank};
    });
    return args;
}

// Gives a copy of the host's own player, which the caller may keep while the state is lent or
// changed later.
std::optional<gameplay::MatchPlayer> local_match_player(const LocalLink& link,
                                                        const RulesPart& rules) {
    // Tests server_state directly instead of calling read_server_state, so that asking during a
    // loan gives nullopt and no panic.
    if (!link.server_end || !rules.server_state) {
        return std::nullopt;
    }
    const auto player = player_connection(rules.match, *link.server_end);
    if (!player) {
        return std::nullopt;
    }
    // A binding alone is not enough: the state may hold no player under that id, which also gives
    // nullopt.
    const auto found = rules.server_state->players.find(*player);
    if (found == rules.server_state->players.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace kr::engine
