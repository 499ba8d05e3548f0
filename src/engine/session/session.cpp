/*
 * Runs the networking of a session, for a server, a client or both in one block. session_poll sets
 * the link clocks, dispatches the server's events, runs deferred requests, polls the client, then
 * does the timed broadcasts and upkeep. SessionBlock holds the shared state, and SessionHost is
 * how results reach the game. The tables clients and connection_map point at each other, so a drop
 * has to clear both sides. The server can go away during a poll, so its presence is tested again
 * between steps.
 */
#include "engine/session/session.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "engine/session/session_poll_parts.h"
#include "gameplay/script_forms.h"
#include "gameplay/script_text.h"
#include "platform/ascii.h"
#include "platform/bits.h"
#include "platform/clock.h"
#include "platform/decimal_text.h"
#include "platform/half_round.h"
#include "platform/thread.h"

namespace kr::engine {

namespace {

using std::chrono::seconds;

constexpr std::size_t kMaxCommandArgBytes = 255;

// Drops the code-1 characters and cuts at 255 bytes on a character boundary.
void clean_command_text(std::string& text) {
    // Erased before the length is measured, so that dropped characters do not use up the limit.
    std::erase(text, '\x01');
    if (text.size() <= kMaxCommandArgBytes) {
        return;
    }
    std::size_t cut = kMaxCommandArgBytes;
    // text[cut] is the first byte to go; while it is a UTF-8 continuation byte, the cut would
    // split a character. For a two-byte character at indices 254 and 255, the cut moves back to
    // 254 and both bytes go.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text.resize(cut);
}

// A snapshot ordered by client id, without the clients that have no connection.
std::vector<std::pair<ClientId, std::uint32_t>> connected_pairs(const SessionBlock& block) {
    std::vector<std::pair<ClientId, std::uint32_t>> pairs;
    for (const auto& [id, client] : block.clients) {
        if (client.connection) {
            pairs.emplace_back(id, *client.connection);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

void handle_session_bytes(SessionBlock& block, SessionHost& host, ClientId id,
                          std::span<const std::uint8_t> bytes) {
    net::TextTable table;
    auto decoded = decode_session_message(bytes, table);
    if (!decoded.ok()) {
        host.log(LogLevel::warning, format_text("Client %u: bad message dropped", id));
        return;
    }
    SessionMessage& message = *decoded;
    if (auto* command = std::get_if<session::Command>(&message)) {
        // Object commands are not accepted from a remote client: the name is logged and nothing is
        // queued.
        if (std::holds_alternative<gameplay::ObjectCommand>(command->command)) {
            host.log(LogLevel::warning,
                     format_text("Client %u: command %s refused", id,
                                 gameplay::client_command_to_script(command->command).name));
            return;
        }
        // The arguments are pointers into the command itself, so they are cleaned in place and
        // must be done before the command is moved into the queue.
        for (std::string* text : gameplay::client_command_args(command->command)) {
            clean_command_text(*text);
        }
        host.queue_command(id, std::move(command->command));
    } else if (auto* ack = std::get_if<session::LoadDataAck>(&message)) {
        host.queue_phase_one_ack(id, std::move(ack->phase));
    } else if (std::holds_alternative<session::MissionLoaded>(message)) {
        auto client = block.clients.find(id);
        if (client != block.clients.end()) {
            if (client->second.connection) {
                if (auto* conn = block.server->connection(*client->second.connection)) {
                    // From here on the client's silence is tolerated for 10 seconds, whatever
                    // time-out the connection had while loading.
                    conn->set_timeout(seconds(10));
                }
            }
            client->second.loaded = true;
        }
        host.queue_phase_three(id);
    } else {
        host.log(LogLevel::warning, format_text("Client %u: unexpected message", id));
    }
}

void handle_message(SessionBlock& block, SessionHost& host, net::ServerEvent::Message& event) {
    const auto found = block.connection_map.find(event.connection_id);
    // A connection dropped by an earlier event of the same poll is no longer in the map, and its
    // remaining messages are ignored.
    if (found == block.connection_map.end()) {
        return;
    }
    const ClientId id = found->second;
    if (event.channel == 2) {
        auto client = block.clients.find(id);
        // Channel 2 carries only input: the first byte must be 2 and the rest goes to the host.
        // Anything else on this channel is ignored without a log line and never reaches the
        // session decoder.
        if (!event.bytes.empty() && event.bytes[0] == 2 && client != block.clients.end()) {
            host.read_client_input(std::span<const std::uint8_t>(event.bytes).subspan(1),
                                   client->second.input);
        }
        return;
    }
    handle_session_bytes(block, host, id, event.bytes);
}

void broadcast_pings(SessionBlock& block, SessionHost& host, net::NetTime now) {
    block.ping_timer = now;
    session::Pings pings;
    // The local player has no connection to measure, so it is listed with a ping of 0.
    if (auto local = host.local_server_end()) {
        if (auto player = host.player_of(*local)) {
            pings.pings.push_back({*player, 0});
        }
    }
    const auto pairs = connected_pairs(block);
    for (const auto& [id, connection] : pairs) {
        auto player = host.player_of(id);
        auto* conn = block.server->connection(connection);
        if (!player || conn == nullptr) {
            continue;
        }
        const auto stats = conn->stats(now);
        // A client with no positive round trip is left out of this broadcast rather than shown as
        // 0.
        if (stats.rtt <= net::NetDuration::zero()) {
            continue;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(stats.rtt).count();
        // Whole milliseconds, cut and not rounded, and capped at 9999: 12.7 ms is sent as 12.
        pings.pings.push_back({*player, static_cast<std::uint32_t>(std::min<long long>(ms, 9999))});
    }
    net::TextTable table;
    const auto bytes = encode_session_message(SessionMessage{pings}, table);
    broadcast_session_bytes(block, pairs, bytes, now);
    host.post_local_pings(pings.pings);
}

// Rows go out as soon as they change and otherwise when the two-second timer is due. Without
// server state there is nothing to compare, so an empty list goes out on the timer alone.
void broadcast_rows(SessionBlock& block, SessionHost& host, net::NetTime now) {
    const bool due = whole_seconds_passed(now, block.rows_timer, 2);
    session::PlayerRows rows;
    if (!host.has_server_state()) {
        if (!due) {
            return;
        }
    } else {
        // Asked before the timer is considered, so the host's change mark is taken even when the
        // rows are due anyway.
        const bool changed = host.take_rows_changed();
        if (!changed && !due) {
            return;
        }
        rows.rows = host.player_rows();
    }
    // Either cause restarts the timer: after a change sent at 1 s, the next timed send is due at 3
    // s and not at 2 s.
    block.rows_timer = now;
    net::TextTable table;
    const auto bytes = encode_session_message(SessionMessage{rows}, table);
    broadcast_session_bytes(block, connected_pairs(block), bytes, now);
    host.post_local_rows(rows.rows);
}

}  // namespace

// Handles a connection that the network layer has already ended. The connection is cleared and
// drop_pending set before handle_server_drop runs, so that it does not disconnect a peer that is
// gone but still tells the rules about the drop.
void handle_disconnected(SessionBlock& block, SessionHost& host,
                         const net::ServerEvent::Disconnected& event) {
    const auto found = block.connection_map.find(event.connection_id);
    if (found == block.connection_map.end()) {
        return;
    }
    const ClientId id = found->second;
    block.connection_map.erase(found);
    // The reason is the peer's own text: it may not start lines of its own
    // in the server's log.
    host.log(LogLevel::normal,
             format_text("Client %u dropped: %s", id,
                         gameplay::strip_control_chars(event.reason.text()).c_str()));
    if (auto client = block.clients.find(id); client != block.clients.end()) {
        client->second.connection.reset();
        client->second.drop_pending = true;
    }
    if (handle_server_drop(block, host, id, "")) {
        host.unbind_connection_player(id);
    }
}

std::int64_t SessionHost::unix_time() {
    return platform::unix_time_seconds();
}

bool SessionHost::start_thread(std::function<void()> body) {
    // Dropping the handle detaches the thread.
    return platform::Thread::start("kr-session", 0,
                                   [body = std::move(body)]() -> Status {
                                       body();
                                       return {};
                                   })
        .ok();
}

std::uint64_t protocol_identity(const SessionBlock& block) {
    return block.protocol_identity_override.value_or(kProtocolIdentity);
}

// Time counts from the block's creation, or comes from the fixed clock if one is set. Milliseconds
// become nanoseconds: 1.5 ms gives 1500000.
net::NetTime session_now(const SessionBlock& block) {
    double ms = 0.0;
    if (block.fixed_clock_ms) {
        ms = *block.fixed_clock_ms;
    } else {
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                       block.created)
                 .count();
    }
    // Written as a negation so that a NaN ends up at zero together with negative times.
    if (!(ms > 0.0)) {
        return net::NetTime::zero();
    }
    return net::NetTime(static_cast<std::int64_t>(platform::round_half_away_i64(ms * 1e6)));
}

void set_link_clocks(SessionBlock& block, net::NetTime now) {
    if (block.server_link) {
        net::set_link_clock(block.server_link, now);
    }
    if (block.client_link) {
        net::set_link_clock(block.client_link, now);
    }
}

void session_poll(SessionBlock& block, SessionHost& host) {
    // Read once, so that the links, the event handlers and the timers of this poll work from the
    // same moment.
    const net::NetTime now = session_now(block);
    set_link_clocks(block, now);
    if (block.server) {
        block.server->poll(now);
        block.server->take_events(block.server_events);
        for (auto& event : block.server_events) {
            std::visit(
                [&](auto& e) {
                    using T = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<T, net::ServerEvent::ConnectionRequest>) {
                        handle_connect_request(block, host, std::move(e), now);
                    } else if constexpr (std::is_same_v<T, net::ServerEvent::Disconnected>) {
                        handle_disconnected(block, host, e);
                    } else if constexpr (std::is_same_v<T, net::ServerEvent::Message>) {
                        handle_message(block, host, e);
                    }
                },
                event.detail);
            // A handler can close the server; the events left over belonged to it, so the loop
            // stops.
            if (!block.server) {
                break;
            }
        }
        // After the polled events: an acceptance here consumes the events
        // it causes itself.
        if (block.server) {
            run_deferred_requests(block, host, now);
        }
    }
    session_poll_client(block, host, now);
    if (block.server && whole_seconds_passed(now, block.ping_timer, 2)) {
        broadcast_pings(block, host, now);
    }
    if (block.server) {
        broadcast_rows(block, host, now);
        update_master_listing(block, host, now);
        // While a server exists the mapping is kept up to date at each poll. Once it is gone, the
        // branch below stops the mapper a single time, as clearing the flag keeps later polls out.
        update_port_mapping(block, host);
    } else if (block.port_mapping_started && block.port_mapper) {
        block.port_mapper->stop();
        block.port_mapping_started = false;
    }
    // Read again at each poll, so a changed setting takes effect without restarting the session.
    block.lag_compensation = parse_lag_compensation(host.setting("server.lag_compensation"));
    if (block.stats_interval && now - block.last_stats >= *block.stats_interval) {
        block.last_stats = now;
        for (const auto& line : report_net_stats(block, host)) {
            host.log(LogLevel::normal, line);
        }
    }
}

// Lets the server read its socket between polls. No events are taken here; handling them is left
// to session_poll. The link clock is set first, as in the poll, so the link and the server agree
// on the time.
void session_receive(SessionBlock& block) {
    if (!block.server) {
        return;
    }
    const net::NetTime now = session_now(block);
    if (block.server_link) {
        net::set_link_clock(block.server_link, now);
    }
    block.server->receive(now);
}

std::uint64_t session_datagrams_read(const SessionBlock& block) {
    return block.server ? block.server->datagrams_read() : 0;
}

// Ends the session of one id and returns false if the id is unknown. An id missing from the
// clients may still be this side's own, in which case the client end is closed instead. An empty
// reason is replaced by a standard text.
bool handle_server_drop(SessionBlock& block, SessionHost& host, ClientId id,
                        std::string_view reason) {
    auto found = block.clients.find(id);
    if (found == block.clients.end()) {
        if (!block.own_id || *block.own_id != id) {
            return false;
        }
        discard_client_session(block, host);
        // Moved into a local, so the client object lives through its disconnect and is destroyed
        // at the end of this block. The peer is told only if the connection had been completed.
        if (auto client = std::move(block.client)) {
            if (client->state() == net::ClientState::Connected) {
                client->disconnect(
                    net::DisconnectReason{net::DisconnectReason::Closed{"disconnect"}}, true,
                    session_now(block));
            }
        }
        block.own_id.reset();
        host.forget_connection(id);
        return true;
    }
    // Taken and cleared together to tell three cases apart: a live connection is closed and the
    // rules told, a peer that already left only needs the rules told, and an entry with neither is
    // simply removed.
    const auto connection = std::exchange(found->second.connection, std::nullopt);
    const bool drop_pending = std::exchange(found->second.drop_pending, false);
    if (connection) {
        block.connection_map.erase(*connection);
        if (block.server) {
            const std::string text =
                reason.empty() ? "Server dropped the connection" : std::string(reason);
            block.server->disconnect(*connection,
                                     net::DisconnectReason{net::DisconnectReason::Closed{text}},
                                     session_now(block));
            // The result is discarded: the drop is dealt with right here and should not come back
            // as an event in the next poll.
            block.server->take_events();
        }
        host.rules_drop_connection(id);
    } else if (drop_pending) {
        host.rules_drop_connection(id);
    }
    // Erased by id and not through the iterator, because the host has been called since the
    // lookup; erasing a key that is already gone does nothing.
    block.clients.erase(id);
    host.forget_connection(id);
    return true;
}

// Sends in order on channel 0, encoding with the text table kept for this client, where a
// broadcast uses a fresh one. The first message that is not queued ends the run, so later ones are
// not sent past a gap.
void host_send_session_message(SessionBlock& block, ClientId id,
                               std::span<const SessionMessage> messages) {
    auto found = block.clients.find(id);
    if (!block.server || found == block.clients.end() || !found->second.connection) {
        return;
    }
    const auto now = session_now(block);
    const std::uint32_t connection = *found->second.connection;
    for (const auto& message : messages) {
        const auto bytes = encode_session_message(message, found->second.text_table);
        auto queued = block.server->send_message(connection, 0, bytes, now);
        if (!queued.ok() || *queued != net::QueueResult::Queued) {
            return;
        }
    }
}

void broadcast_session_bytes(SessionBlock& block,
                             std::span<const std::pair<ClientId, std::uint32_t>> pairs,
                             std::span<const std::uint8_t> bytes, net::NetTime now) {
    if (!block.server || block.clients.empty()) {
        return;
    }
    // The pairs are a snapshot, so each client is looked up again before sending. The result is
    // ignored on purpose: one full or failing connection does not keep the others from getting the
    // bytes.
    for (const auto& [id, connection] : pairs) {
        auto found = block.clients.find(id);
        if (found != block.clients.end() && found->second.connection) {
            (void)block.server->send_message(connection, 0, bytes, now);
        }
    }
}

std::vector<ClientId> sorted_connection_ids(const SessionBlock& block) {
    std::vector<ClientId> ids;
    for (const auto& entry : block.clients) {
        ids.push_back(entry.first);
    }
    return ids;
}

std::string peer_address_text(const net::SocketAddress& address) {
    // An IPv6 address goes in brackets, so that its port can be told apart.
    const std::string ip = net::ip_text(address);
    return "IP:" + (address.is_v6() ? "[" + ip + "]" : ip) + ":" + std::to_string(address.port);
}

// Blank text counts as on, so a setting left empty enables it. Otherwise the leading integer
// decides: " 1 " is on, "0" is off, and text that yields no number is off.
bool parse_lag_compensation(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return true;
    }
    const auto number = leading_integer(text);
    return number && *number != 0;
}

}  // namespace kr::engine
