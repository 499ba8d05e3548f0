/*
 * Runs the client side of a connection to a remote server, with its state in SessionBlock and its
 * effects passed to SessionHost. Each poll drains the connection's events, routes snapshots and
 * decoded messages to the host, and then updates the lagging mark. The session can end in two
 * ways, by a disconnect event or by leave_server, and both drop the client state, forget the
 * connection and queue an event before the end of the session. own_id marks whether the player has
 * a session here; without it, arriving session messages are decoded and dropped.
 */
#include "engine/session/session_own.h"

#include <algorithm>
#include <string>

#include "engine/session/session.h"
#include "engine/session/session_poll_parts.h"
#include "gameplay/script_text.h"
#include "platform/decimal_text.h"

namespace kr::engine {

namespace {

// Maps the reason to the event the host will hear. A plain Closed yields no event, though the
// session is still ended below; a reason not listed here becomes Failed.
void handle_client_disconnect(SessionBlock& block, SessionHost& host,
                              const net::DisconnectReason& reason) {
    using R = net::DisconnectReason;
    using Kind = ServerConnectionEvent::Kind;
    const std::string text = reason.text();
    std::optional<ServerConnectionEvent> event;
    if (std::holds_alternative<R::Timeout>(reason.detail)) {
        event = ServerConnectionEvent{Kind::ServerTimedOut, text};
    } else if (std::holds_alternative<R::ConnectTimeout>(reason.detail)) {
        event = ServerConnectionEvent{Kind::TimedOut, text};
    } else if (std::holds_alternative<R::ClosedByPeer>(reason.detail)) {
        event = ServerConnectionEvent{Kind::Dropped, text};
    } else if (std::holds_alternative<R::Rejected>(reason.detail)) {
        std::string shown = text;
        if (text == "CHR_PASSWORD") {
            // The address has to be taken from the client before the reset below destroys it. It
            // is stored even when there is no own_id.
            if (const auto& server = block.client->server_address()) {
                block.password_request = peer_address_text(*server);
            }
        } else if (text == "CR_WRONGVERSION") {
            // Only the event carries the replaced text; the log line below keeps the reason as
            // received.
            shown = "CR_INVALID_PROTOCOL_VERSION";
        }
        event = ServerConnectionEvent{Kind::Rejected, shown};
    } else if (!std::holds_alternative<R::Closed>(reason.detail)) {
        event = ServerConnectionEvent{Kind::Failed, text};
    }
    host.log(LogLevel::normal, "Connection ended: " + gameplay::strip_control_chars(text));
    block.client.reset();
    const auto own = block.own_id;
    if (!own) {
        return;
    }
    // The client state goes first, then the host's connection record, and only then are the event
    // and the end of the session queued. own holds a copy of the id, and block.own_id is cleared
    // last.
    discard_client_session(block, host);
    host.forget_connection(*own);
    if (event) {
        host.queue_connection_event(*own, *event);
    }
    host.queue_end_session(*own);
    block.own_id.reset();
}

void update_lagging(SessionBlock& block, SessionHost& host, net::NetTime now) {
    if (!block.own_id) {
        block.lagging = false;
        return;
    }
    const double lenient = platform::parse_number_lenient(host.setting("net.lag_threshold"));
    // A setting that is zero, negative or not a number falls back to 400 ms. The upper bound keeps
    // the conversion to a 64-bit integer in range, and fractions are cut off, so 250.9 becomes
    // 250.
    const double threshold_ms = lenient > 0.0 ? std::min(lenient, 1e15) : 400.0;
    const auto threshold = std::chrono::milliseconds(static_cast<std::int64_t>(threshold_ms));
    // Nothing counts as lagging before a first snapshot has been decoded. The now > last_snapshot
    // test keeps the subtraction from going below zero. The limit is exclusive: with 400 ms, a gap
    // of exactly 400 is not yet lagging.
    const bool lagging = host.snapshots_decoded() > 0 && now > block.last_snapshot &&
                         now - block.last_snapshot > threshold;
    // The host is told only when the mark flips, not on every poll.
    if (lagging != block.lagging) {
        block.lagging = lagging;
        host.set_connection_lagging(*block.own_id, lagging);
    }
}

}  // namespace

void discard_client_session(SessionBlock& block, SessionHost& host) {
    // The table was built up from one server's messages, so the next server must start with an
    // empty one or its texts would be read against the wrong entries.
    block.server_text_table = {};
    host.discard_client_session_state();
}

void session_poll_client(SessionBlock& block, SessionHost& host, net::NetTime now) {
    if (block.client) {
        block.client->poll(now);
        for (auto& event : block.client->take_events()) {
            if (std::holds_alternative<net::ClientEvent::Connected>(event.detail)) {
                host.log(LogLevel::normal, "Connection accepted");
                if (block.own_id) {
                    host.queue_connection_event(*block.own_id, {});
                }
            } else if (auto* gone = std::get_if<net::ClientEvent::Disconnected>(&event.detail)) {
                handle_client_disconnect(block, host, gone->reason);
                // The call above has destroyed block.client, so events that came after the
                // disconnect are not handled.
                break;
            } else if (auto* message = std::get_if<net::ClientEvent::Message>(&event.detail)) {
                // Channel 2 carries snapshots, told by a first byte of 1; anything else on it is
                // ignored. The continue keeps these bytes away from decode_session_message.
                if (message->channel == 2) {
                    if (!message->bytes.empty() && message->bytes[0] == 1) {
                        host.receive_snapshot(message->bytes);
                        block.last_snapshot = now;
                    }
                    continue;
                }
                // Decoded even without an own_id, against the table kept for the whole session. A
                // message that fails is logged and skipped, and the connection stays up.
                auto decoded = decode_session_message(message->bytes, block.server_text_table);
                if (!decoded.ok()) {
                    host.log(LogLevel::warning, "Server sent a bad message");
                    continue;
                }
                if (auto* shot = std::get_if<session::ObjectEventMessage>(&*decoded)) {
                    if (block.own_id) {
                        // Object events skip the queue and are matched at once against the shots
                        // this client predicted; the other kinds wait in the host's queue.
                        host.match_predicted_shot(shot->step, shot->event);
                    }
                } else if (block.own_id) {
                    host.queue_from_server(*block.own_id, std::move(*decoded));
                }
            }
        }
    }
    // Runs after the events, so a snapshot received in this poll already counts, and also without
    // a client, so that the mark is cleared once own_id is gone.
    update_lagging(block, host, now);
}

void client_send_message(SessionBlock& block, const SessionMessage& message) {
    if (!block.client) {
        return;
    }
    // A throwaway table is enough because only Game messages use one, and those are the server's
    // to send.
    net::TextTable table;
    const auto bytes = encode_session_message(message, table);
    auto* conn = block.client->connection();
    if (conn == nullptr) {
        return;
    }
    const auto now = session_now(block);
    if (conn->queue_message(0, bytes, now) == net::QueueResult::Full) {
        block.client->disconnect(net::DisconnectReason{net::DisconnectReason::Overflow{}}, true,
                                 now);
    }
}

// Unlike a disconnect event, this is started locally, so the server still has to be told. The
// client is moved into a local that lives just long enough to do so.
void leave_server(SessionBlock& block, SessionHost& host, ClientId id, std::string_view reason) {
    host.log(LogLevel::warning, reason);
    if (auto client = std::move(block.client)) {
        const auto now = session_now(block);
        if (client->state() == net::ClientState::Connected) {
            client->disconnect(
                net::DisconnectReason{net::DisconnectReason::Closed{std::string(reason)}}, true,
                now);
        }
        if (auto* conn = client->connection()) {
            // Sends what the connection has pending now, including the notice of the close,
            // because the client is destroyed at the end of this block.
            conn->send(now, client->transport());
        }
    }
    if (block.own_id) {
        discard_client_session(block, host);
    }
    host.forget_connection(id);
    host.queue_connection_event(id, {ServerConnectionEvent::Kind::Dropped, std::string(reason)});
    host.queue_end_session(id);
    // The events above go out under the id passed in; own_id is cleared only if it is that same
    // id.
    if (block.own_id == id) {
        block.own_id.reset();
    }
}

}  // namespace kr::engine
