#include "engine/host/host_snapshots.h"

#include <optional>
#include <utility>
#include <vector>

#include "engine/client/client_inputs.h"
#include "engine/host/host.h"
#include "engine/session/session.h"
#include "engine/session/snapshot_build.h"
#include "gameplay/object_registry.h"

namespace kr::engine {

namespace {

// The host's world as the session's send pass sees it.
class HostSnapshots final : public SnapshotSource {
public:
    HostSnapshots(SessionPart& session, const WorldPart& world, const LocalLink& link,
                  ClientPart& client)
        : session_(session), world_(world), link_(link), client_(client) {}

    bool has_world() override { return world_.game.has_value(); }

    std::uint32_t current_step() override {
        return world_.game ? static_cast<std::uint32_t>(world_.game->world.clock_ms / game::kStepMs)
                           : 0;
    }

    SnapshotOutput build_snapshot(ClientId id, SessionClient& client, std::uint16_t next_sequence,
                                  const std::vector<std::uint16_t>& acked) override {
        SnapshotOutput output;
        if (!world_.game) {
            return output;
        }
        const Game& game = *world_.game;
        PeerSnapshotState& peer = client.snapshots;
        // Ids start again in a new world: nothing told of the old one holds.
        if (peer.world != game.generation) {
            peer = PeerSnapshotState{};
            peer.world = game.generation;
        }
        std::optional<std::uint32_t> controlled;
        const auto object = link_.control_objects.find(id);
        if (object != link_.control_objects.end()) {
            controlled = gameplay::object_tank_handle(game.registry, object->second);
        }
        const PeerInputCounts inputs{client.last_taken.value_or(0), client.missed_ticks,
                                     static_cast<std::uint32_t>(client.input.input_queue.size())};
        // The world does not change during the send pass.
        StepSnapshotParts& parts = session_.block.snapshot_parts;
        if (!refreshed_) {
            refresh_step_snapshot_parts(game.world, parts);
            refreshed_ = true;
        }
        engine::build_snapshot(peer, game.world, parts, {controlled, inputs, next_sequence, acked},
                               output.events_now);
        // Views: the step's events stay until the pass is over, the bytes
        // until the client's next snapshot.
        output.events_stepped = session_.server_replication.pending_object_events;
        output.snapshot = peer.encoded.bytes;
        return output;
    }

    // Every client has had the step's events once the pass is over.
    void clear_pending_events() override {
        session_.server_replication.pending_object_events.clear();
    }

    // The client pass talks to a remote server: every datagram's packet is
    // remembered for its acknowledgement.
    std::optional<std::vector<std::uint8_t>> client_input_datagram(
        std::uint16_t next_sequence) override {
        if (!client_.client_replication) {
            return std::nullopt;
        }
        return encode_client_input(*client_.client_replication, true, next_sequence);
    }
    void input_packets_acked(const std::vector<std::uint16_t>& sequences) override {
        if (client_.client_replication) {
            acknowledge_input_packets(client_.client_replication->inputs, sequences);
        }
    }

private:
    SessionPart& session_;
    const WorldPart& world_;
    const LocalLink& link_;
    ClientPart& client_;
    // Whether the session's snapshot parts are this pass's.
    bool refreshed_ = false;
};

}  // namespace

void send_host_snapshots(SessionPart& session, const WorldPart& world, const LocalLink& link,
                         ClientPart& client) {
    HostSnapshots source(session, world, link, client);
    session_send(session.block, source);
}

}  // namespace kr::engine
