#include "engine/session/session_send.h"

#include "engine/session/session.h"

namespace kr::engine {

std::uint8_t object_event_channel(std::uint8_t event_kind) {
    return event_kind >= 7 ? 1 : 0;
}

namespace {
void send_server_pass(SessionBlock& block, SnapshotSource& source, net::NetTime now);
}  // namespace

void session_send(SessionBlock& block, SnapshotSource& source) {
    const auto now = session_now(block);
    if (block.server_link) {
        net::set_link_clock(block.server_link, now);
    }
    if (block.client_link) {
        net::set_link_clock(block.client_link, now);
    }
    if (block.server) {
        send_server_pass(block, source, now);
    }
    if (block.client && block.own_id) {
        auto* conn = block.client->connection();
        if (block.client->state() == net::ClientState::Connected && conn != nullptr) {
            if (auto datagram = source.client_input_datagram(conn->next_sequence())) {
                if (conn->queue_message(2, *datagram, now) == net::QueueResult::Full) {
                    block.client->disconnect(
                        net::DisconnectReason{net::DisconnectReason::Overflow{}}, true, now);
                }
            }
        }
        if (auto* still = block.client->connection()) {
            source.input_packets_acked(still->take_acked_sequences());
        }
    }
    if (block.client) {
        if (auto* conn = block.client->connection()) {
            conn->send(now, block.client->transport());
        }
    }
}

namespace {

void send_server_pass(SessionBlock& block, SnapshotSource& source, net::NetTime now) {
    if (!source.has_world()) {
        source.clear_pending_events();
        block.server->flush_all(now);
        return;
    }
    for (auto& [id, client] : block.clients) {
        if (!client.loaded || !client.connection) {
            continue;
        }
        const std::uint32_t connection = *client.connection;
        auto* conn = block.server->connection(connection);
        if (conn == nullptr) {
            continue;
        }
        const std::uint16_t sequence = conn->next_sequence();
        const auto acked = conn->take_acked_sequences();
        auto output = source.build_snapshot(id, client, sequence, acked);
        client.snapshot_bytes += output.snapshot.size();
        client.snapshot_count += 1;

        bool closed = false;
        auto queue_event = [&](std::uint32_t step, const game::NetObjectEvent& event,
                               std::uint8_t channel) {
            if (closed) {
                return;
            }
            net::TextTable table;
            const auto bytes = encode_session_message(
                SessionMessage{session::ObjectEventMessage{step, event}}, table);
            auto queued = block.server->send_message(connection, channel, bytes, now);
            if (queued.ok() && *queued == net::QueueResult::Full) {
                block.server->disconnect(
                    connection, net::DisconnectReason{net::DisconnectReason::Overflow{}}, now);
                closed = true;
            }
        };
        const std::uint32_t step = source.current_step();
        for (const auto& event : output.events_now) {
            queue_event(step, event, 0);
        }
        for (const auto& pending : output.events_stepped) {
            const std::uint8_t channel =
                object_event_channel(game::object_event_wire_kind(pending.event));
            queue_event(pending.tick, pending.event, channel);
        }
        if (!closed) {
            (void)block.server->send_message(connection, 2, output.snapshot, now);
        }
    }
    source.clear_pending_events();
    block.server->flush_all(now);
}

}  // namespace

}  // namespace kr::engine
