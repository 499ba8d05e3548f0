/*
 * Links the network session to the rest of the host. HostSession is the object the session code
 * calls during a poll: connection checks, entries and drops go straight to the rules, while
 * commands, loading phases, server messages and connection changes are queued on the link as host
 * events. The client's replication is optional, and the methods that use it do nothing or give
 * empty values without it. HostParts runs the larger steps: polling connections, stepping the game
 * with the received snapshots applied first, and sending the network output.
 */
#include "engine/host/host_session.h"

#include <utility>

#include "engine/client/browser.h"
#include "engine/client/client_apply.h"
#include "engine/client/client_connect.h"
#include "engine/client/client_snapshots.h"
#include "engine/console/console_log.h"
#include "engine/host/game_step.h"
#include "engine/host/host_snapshots.h"
#include "engine/host/host_solo.h"
#include "engine/host/host_user_files.h"
#include "engine/host/lending.h"
#include "engine/host/loading_phases.h"
#include "engine/host/server_information.h"
#include "engine/session/snapshot_build.h"
#include "game/input_command.h"
#include "gameplay/client_players.h"
#include "gameplay/kill_stats.h"
#include "net/input_moves.h"
#include "platform/file_read.h"
#include "shell/banlist.h"
#include "shell/vars.h"

namespace kr::engine {

// Only Dropped, Rejected and Failed carry the event's text on; for the other kinds any text is
// left behind.
ConnectionEvent to_connection_event(const ServerConnectionEvent& event) {
    using Kind = ServerConnectionEvent::Kind;
    switch (event.kind) {
        case Kind::Connected:
            return {ConnectionEvent::Connected{}};
        case Kind::ServerTimedOut:
            return {ConnectionEvent::ServerTimedOut{}};
        case Kind::TimedOut:
            return {ConnectionEvent::TimedOut{}};
        case Kind::Dropped:
            return {ConnectionEvent::Dropped{event.text}};
        case Kind::Rejected:
            return {ConnectionEvent::Rejected{event.text}};
        case Kind::Failed:
            return {ConnectionEvent::Failed{event.text}};
    }
    // Reached only by a value outside the enumerators, which is treated as a failure. With no
    // default label in the switch, a compiler can warn when a new kind is not handled.
    return {ConnectionEvent::Failed{event.text}};
}

std::string HostSession::setting(std::string_view key) {
    return host_.session.settings.text(host_.user.vars, key);
}

void HostSession::log(LogLevel level, std::string_view text) {
    console_log(host_.console.log, level, text);
}

void HostSession::load_ban_list() {
    // The qualifier is needed here and in the forwarding methods below: inside the class the plain
    // name finds the member itself, which hides the free function.
    engine::load_ban_list(host_.user, host_.console.log);
}

const shell::BanList& HostSession::ban_list() {
    return host_.user.files.bans;
}

std::string HostSession::rules_connect_check(ClientId, std::string_view address_text) {
    // The client id is left unused, so the answer depends on the address text and the state of the
    // rules, not on which connection asks.
    return engine::rules_connect_check(host_.rules, hooks_, address_text);
}

void HostSession::rules_client_enters(ClientId id, const std::vector<std::string>& connect_texts) {
    engine::rules_client_enters(host_.rules, host_.link, hooks_, id, connect_texts);
}

void HostSession::rules_drop_connection(ClientId id) {
    engine::rules_drop_connection(host_.rules, hooks_, id);
}

void HostSession::unbind_connection_player(ClientId id) {
    engine::unbind_connection_player(host_.rules, hooks_, id);
}

void HostSession::forget_connection(ClientId id) {
    // Each end is cleared only when it holds this id, so forgetting a remote client leaves the
    // local connection's ends alone.
    if (host_.link.client_end == id) {
        host_.link.client_end.reset();
    }
    if (host_.link.server_end == id) {
        host_.link.server_end.reset();
    }
    // Erasing an id that has no entry does nothing, so a connection that never got as far as a
    // mission or an entry can be forgotten the same way, and a second call changes nothing.
    host_.link.control_objects.erase(id);
    host_.link.mission_sent.erase(id);
    host_.link.entered.erase(id);
}

// g++ 12 follows the move of the command's variant into the queue through
// every alternative and reports the fields of those the index does not hold
// as perhaps uninitialised: a false report, silenced for this function alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void HostSession::queue_command(ClientId id, gameplay::ClientCommand command) {
    // The id goes in twice, inside the command for whoever handles it and beside it as the
    // connection the event belongs to.
    queue_host_event(host_.link, HostEvent{HostEvent::Command{id, std::move(command)}, id});
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void HostSession::queue_phase_one_ack(ClientId id, std::string phase) {
    queue_host_event(host_.link, HostEvent{HostEvent::PhaseOneAck{id, std::move(phase)}, id});
}

void HostSession::queue_phase_three(ClientId id) {
    queue_host_event(host_.link, HostEvent{HostEvent::PhaseThree{id}, id});
}

bool HostSession::read_client_input(std::span<const std::uint8_t> bytes, ClientInput& input) {
    // Supplies the tank input codec to the generic reader and reduces its result to yes or no, so
    // the reason of a failed read is not passed on.
    return net::read_client_input<game::TankInputCodec>(bytes, input).ok();
}

std::optional<std::uint32_t> HostSession::player_of(ClientId id) {
    return player_connection(host_.rules.match, id);
}

std::optional<ClientId> HostSession::local_server_end() {
    return host_.link.server_end;
}

// The player at this machine sees the remote players' pings on its own
// score board, as a remote client does from the broadcast.
void HostSession::post_local_pings(const std::vector<session::PlayerPing>& pings) {
    // The session and the rules each have their own ping type, so the entries are converted one by
    // one in the order given.
    std::vector<gameplay::PlayerPing> list;
    list.reserve(pings.size());
    for (const session::PlayerPing& ping : pings) {
        list.push_back({ping.player, ping.ms});
    }
    gameplay::update_player_list(host_.client.client_play.player_list, list);
}
void HostSession::post_local_rows(const std::vector<std::array<std::uint32_t, 4>>& rows) {
    post_local_player_rows(host_.link, host_.client, rows);
}

bool HostSession::has_server_state() {
    return host_.rules.server_state.has_value();
}

// Reads the mark and clears it in one step, so one change is reported once: a second call gives
// false until the mark is set again. While the server state is absent nothing is cleared.
bool HostSession::take_rows_changed() {
    if (!host_.rules.server_state) {
        return false;
    }
    return std::exchange(change_server_state(host_.rules).stats_changed, false);
}
std::vector<std::array<std::uint32_t, 4>> HostSession::player_rows() {
    // An empty list can mean no server state as well as no rows; has_server_state tells the two
    // apart.
    return host_.rules.server_state ? gameplay::kill_stats_rows(*host_.rules.server_state)
                                    : std::vector<std::array<std::uint32_t, 4>>{};
}

void HostSession::queue_connection_event(ClientId own, const ServerConnectionEvent& event) {
    // Unlike the other events queued here, the connection event has no id inside it, so the one
    // beside it is the only record of which connection it concerns.
    queue_host_event(host_.link, HostEvent{HostEvent::Connection{to_connection_event(event)}, own});
}

void HostSession::queue_end_session(ClientId own) {
    queue_host_event(host_.link, HostEvent{HostEvent::EndSession{own}, own});
}

void HostSession::queue_from_server(ClientId own, SessionMessage message) {
    queue_host_event(host_.link, HostEvent{HostEvent::FromServer{own, std::move(message)}, own});
}

// A snapshot from the server goes to the client's replication: the other
// objects' tracks and the acknowledged state the local tank's prediction
// replays from.
void HostSession::receive_snapshot(std::span<const std::uint8_t> datagram) {
    // Without a replication the datagram is dropped, not kept for later.
    if (host_.client.client_replication) {
        client_receive_snapshot(*host_.client.client_replication, datagram);
    }
}
void HostSession::match_predicted_shot(std::uint32_t step, const game::NetObjectEvent& event) {
    if (host_.client.client_replication) {
        engine::match_predicted_shot(host_.console.log, *host_.client.client_replication, step,
                                     event);
    }
}
std::uint64_t HostSession::snapshots_decoded() {
    // The count lives in the replication, so it falls back to 0 once that is discarded. A caller
    // that subtracts an earlier reading must allow for a smaller one, since the unsigned
    // difference would wrap.
    return host_.client.client_replication ? host_.client.client_replication->snapshots_received
                                           : 0;
}
// The mark the HUD's lag icon shows, kept with the rest of the client's
// game so that leaving or loading a mission clears it with them.
void HostSession::set_connection_lagging(ClientId, bool lagging) {
    // There is one mark for the whole client game, so the id is ignored and the latest call wins.
    host_.client.client_play.lagging = lagging;
}
PredictionCounters HostSession::prediction_counters() {
    if (!host_.client.client_replication) {
        return {};
    }
    const ClientReplication& replication = *host_.client.client_replication;
    const PredictionStatistics& s = replication.prediction.statistics;
    PredictionCounters counters;
    counters.reconciles = s.reconciles_checked;
    counters.mispredicted = s.mispredicted;
    counters.corrections = s.correction_distances;
    counters.snapped = s.snaps;
    counters.shots_predicted = s.shots_predicted;
    counters.shots_confirmed = s.shots_confirmed;
    counters.shots_faded = s.shots_faded;
    // Copied element by element, so the values stay valid after the replication is discarded.
    counters.server_queue.assign(s.queue_history.begin(), s.queue_history.end());
    counters.delay_ticks = static_cast<float>(replication.interp_delay);
    return counters;
}
void HostSession::discard_client_session_state() {
    // From here on snapshots and shot events are ignored and the counters read as empty, until a
    // new replication is made.
    host_.client.client_replication.reset();
}

void HostParts::poll_connections() {
    // Built anew for each poll, so nothing can be remembered in the session object itself; what
    // must last belongs in the host's parts.
    HostSession session(host_, hooks_);
    poll_pending_join(host_.client, host_.session, host_.link, host_.console.log);
    refresh_server_info(host_.user, host_.data, host_.session, host_.rules);
    poll_server_browser(host_.client.browser, host_.session.block);
    // Comes last, so the join and the server information are already brought up to date when the
    // session handles its traffic.
    session_poll(host_.session.block, session);
}

bool HostParts::remote_session_live(ClientId id) {
    // Asks the session's own client table, which forget_connection does not touch; that method
    // clears only the link's entries.
    return host_.session.block.clients.contains(id);
}

void HostParts::finish_loading_lighting() {
    host_.mission_loader.finish_lighting();
}
void HostParts::finish_solo_game() {
    host_.local_games.finish_solo_game(host_.user, host_.data);
}

// Snapshots from a remote server are applied before the engine's game step,
// which poses the replicated objects at the clock set here.
void HostParts::game_step() {
    // A true result starts target practice before the tick below, so the tick of this same call
    // already runs with it.
    if (apply_snapshots(host_.client, host_.world, host_.data, host_.console.log)) {
        HostDialogEffects effects(host_);
        start_target_practice(host_.console.log, host_.legacy, effects, host_.rules,
                              host_.time_scale);
    }
    game_tick(host_, hooks_);
}

void HostParts::send_network_output() {
    send_host_snapshots(host_.session, host_.world, host_.link, host_.client);
}

}  // namespace kr::engine
