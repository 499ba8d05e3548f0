/*
 * Moves one step's outgoing traffic from the snapshot source into the network connections and
 * sends it. session_send sets the link clocks, runs the server pass, then queues the client's
 * input and hands acknowledged packet numbers back to the source. session_keep_alive shares the
 * clock and send steps but never touches the source, so pending events stay for the next full
 * send. The server pass codes messages into buffers held by the session block, which are
 * overwritten from pass to pass.
 */
#include "engine/session/session_send.h"

#include "engine/session/session.h"

#include <optional>
#include <span>
#include <vector>

namespace kr::engine {

// Kind 6 gives channel 0 and kind 7 gives channel 1.
std::uint8_t object_event_channel(std::uint8_t event_kind) {
    return event_kind >= 7 ? 1 : 0;
}

namespace {
void send_server_pass(SessionBlock& block, SnapshotSource& source, net::NetTime now);

// The send pass of the server connection: what is due on it goes out.
void send_on_client(SessionBlock& block, net::NetTime now) {
    if (block.client) {
        if (auto* conn = block.client->connection()) {
            conn->send(now, block.client->transport());
        }
    }
}
}  // namespace

void session_send(SessionBlock& block, SnapshotSource& source) {
    const auto now = session_now(block);
    set_link_clocks(block, now);
    if (block.server) {
        send_server_pass(block, source, now);
    }
    if (block.client && block.own_id) {
        auto* conn = block.client->connection();
        if (block.client->state() == net::ClientState::Connected && conn != nullptr) {
            if (auto datagram = source.client_input_datagram(conn->next_sequence())) {
                // A full queue ends the connection instead of dropping the input silently.
                if (conn->queue_message(2, *datagram, now) == net::QueueResult::Full) {
                    block.client->disconnect(
                        net::DisconnectReason{net::DisconnectReason::Overflow{}}, true, now);
                }
            }
        }
        // Asked for again because the disconnect above may have left no connection.
        // Acknowledgements are collected even on a step that sent no input.
        if (auto* still = block.client->connection()) {
            source.input_packets_acked(still->take_acked_sequences());
        }
    }
    send_on_client(block, now);
}

void session_keep_alive(SessionBlock& block) {
    const auto now = session_now(block);
    set_link_clocks(block, now);
    if (block.server) {
        block.server->flush_all(now);
    }
    send_on_client(block, now);
}

namespace {

// The step's shared events as messages, coded into the kept buffers; the
// list's storage and each buffer's serve every step.
void encode_step_events(std::span<const PendingObjectEvent> events,
                        std::vector<std::vector<std::uint8_t>>& out) {
    // The list only grows: after a step with 8 events, one with 5 rewrites the first five buffers
    // and leaves three old messages behind. Callers must therefore go by the number of events, not
    // by the size of the list.
    if (out.size() < events.size()) {
        out.resize(events.size());
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        encode_object_event_message(events[i].tick, events[i].event, out[i]);
    }
}

void send_server_pass(SessionBlock& block, SnapshotSource& source, net::NetTime now) {
    // Without a world no player can get a snapshot. The pending events are dropped so they do not
    // pile up, while the connections are still flushed.
    if (!source.has_world()) {
        source.clear_pending_events();
        block.server->flush_all(now);
        return;
    }
    // Which events the kept step messages were coded from: every player of
    // a pass gets the same ones, so they are coded at the first and reused.
    std::optional<std::span<const PendingObjectEvent>> coded;
    for (auto& [id, client] : block.clients) {
        if (!client.loaded || !client.connection) {
            continue;
        }
        const std::uint32_t connection = *client.connection;
        auto* conn = block.server->connection(connection);
        if (conn == nullptr) {
            continue;
        }
        // The source is given the upcoming packet number together with the numbers the peer has
        // acknowledged, so it can tell which earlier snapshots arrived and use one as a baseline.
        const std::uint16_t sequence = conn->next_sequence();
        conn->take_acked_sequences(block.acked_sequences);
        auto output = source.build_snapshot(id, client, sequence, block.acked_sequences);
        // These totals count snapshots built, including one that is not queued below; the
        // statistics divide them to get the average size.
        client.snapshot_bytes += output.snapshot.size();
        client.snapshot_count += 1;

        bool closed = false;
        // The first full queue disconnects the player and sets the flag, which turns the remaining
        // events and the snapshot of this pass into no-ops for that player only.
        auto queue_event = [&](std::span<const std::uint8_t> bytes, std::uint8_t channel) {
            if (closed) {
                return;
            }
            auto queued = block.server->send_message(connection, channel, bytes, now);
            if (queued.ok() && *queued == net::QueueResult::Full) {
                block.server->disconnect(
                    connection, net::DisconnectReason{net::DisconnectReason::Overflow{}}, now);
                closed = true;
            }
        };
        const std::uint32_t step = source.current_step();
        for (const auto& event : output.events_now) {
            // One buffer serves each of these events in turn, so a message must be queued before
            // the next is coded.
            encode_object_event_message(step, event, block.message_bytes);
            queue_event(block.message_bytes, 0);
        }
        const auto stepped = output.events_stepped;
        // Views are compared by address and length, not by content. The remembered view is local
        // to the pass, so a new pass codes its events afresh even if the source reuses the same
        // storage.
        if (!coded || coded->data() != stepped.data() || coded->size() != stepped.size()) {
            encode_step_events(stepped, block.step_event_bytes);
            coded = stepped;
        }
        for (std::size_t i = 0; i < stepped.size(); ++i) {
            const std::uint8_t channel =
                object_event_channel(game::object_event_wire_kind(stepped[i].event));
            queue_event(block.step_event_bytes[i], channel);
        }
        // The result is ignored because a snapshot that could not be queued is not repeated; the
        // next step builds a newer one.
        if (!closed) {
            (void)block.server->send_message(connection, 2, output.snapshot, now);
        }
    }
    // Cleared only after the loop, since each player's build needs the same pending events.
    source.clear_pending_events();
    block.server->flush_all(now);
}

}  // namespace

}  // namespace kr::engine
