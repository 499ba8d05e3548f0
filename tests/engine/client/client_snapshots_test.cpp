/*
 * Feeds encoded snapshots to client_receive_snapshot and checks the store, tracks, timing,
 * acknowledgements and prediction state that result. Most tests build a world with world_of, a
 * header with header_of and the bytes with datagram, so they control sequence, baseline, tick and
 * arrival time exactly. A delta decodes only while its baseline is still in the store, so the
 * order of the calls matters. The final test replaces the handmade datagrams with a real server
 * and a client that exchange them over a loopback socket, ticking in turn on one thread.
 */
#include "engine/client/client_snapshots.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/client/client_connect.h"
#include "engine/client/client_inputs.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "engine/session/session.h"
#include "game/snapshot.h"
#include "gameplay/server_start.h"
#include "gameplay/server_state.h"
#include "support/dev_asset_host.h"

namespace kr::engine {
namespace {

game::TankEntry tank_at(std::int32_t x) {
    game::TankEntry entry;
    entry.position = {x, 0, 0};
    return entry;
}

// Two mirrored tanks and a flag. Any two different values of x give worlds that differ in all
// three entries, so a decoded world can't be mistaken for another.
game::Snapshot world_of(std::int32_t x) {
    game::Snapshot snapshot;
    snapshot.tanks[11] = tank_at(x);
    snapshot.tanks[12] = tank_at(-x);
    snapshot.flags[20].position = {x, x, 0};
    return snapshot;
}

// The baseline passed here must be the world stored under header.baseline, or the receiver would
// apply the delta to something else. The default empty one goes with header.baseline 0, which
// means coded against nothing.
std::vector<std::uint8_t> datagram(const game::SnapshotHeader& header,
                                   const game::Snapshot& current,
                                   const game::Snapshot& baseline = {}) {
    // All tanks of the current world are offered to the encoder, so a tank missing after decoding
    // was not left out here.
    std::vector<std::uint32_t> candidates;
    for (const auto& [id, entry] : current.tanks) {
        candidates.push_back(id);
    }
    return game::encode_snapshot(header, current, baseline, candidates, game::kTankSectionBudget)
        .bytes;
}

// Fields not set here keep their defaults; tests that need a controlled tank or an input
// acknowledgement add them afterwards.
game::SnapshotHeader header_of(std::uint32_t sequence, std::uint32_t baseline, std::uint32_t tick) {
    game::SnapshotHeader header;
    header.sequence = sequence;
    header.baseline = baseline;
    header.tick = tick;
    return header;
}

TEST(ClientSnapshotReception, FirstSnapshotIsStoredAndStartsEveryTrack) {
    ClientReplication state = new_client_replication();
    game::SnapshotHeader header = header_of(1, 0, 40);
    header.controlled_id = 11;
    header.controlled_rounds = 3;
    const auto bytes = datagram(header, world_of(64));
    client_receive_snapshot(state, bytes);

    EXPECT_EQ(state.snapshots_received, 1u);
    EXPECT_EQ(state.snapshots_rejected, 0u);
    EXPECT_EQ(state.snapshots.at(1), world_of(64));
    EXPECT_EQ(state.snapshot_order, (std::deque<std::uint32_t>{1}));
    EXPECT_EQ(state.newest_sequence, 1u);
    EXPECT_EQ(state.newest_tick, 40u);
    EXPECT_EQ(state.interp_delay, 2.0);
    EXPECT_EQ(state.controlled_id, 11u);
    EXPECT_EQ(state.controlled_rounds, 3u);
    ASSERT_EQ(state.tank_tracks.size(), 2u);
    // Tank 12 is the mirrored one, so x = 64 puts it at -64, recorded under the header's tick.
    EXPECT_EQ(state.tank_tracks.at(12).back(), (SnapshotTrackRecord{40, tank_at(-64)}));
    ASSERT_EQ(state.flag_tracks.at(20).size(), 1u);
    EXPECT_EQ(state.flag_tracks.at(20).back().tick, 40u);

    // The same datagram again changes nothing, not even a counter.
    client_receive_snapshot(state, bytes);
    EXPECT_EQ(state.snapshots_received, 1u);
    EXPECT_EQ(state.snapshots_rejected, 0u);
    EXPECT_EQ(state.tank_tracks.at(11).size(), 1u);
    // A repeated datagram must not add an arrival sample either, as it would distort the delay
    // estimate.
    EXPECT_EQ(state.arrival_offsets.size(), 1u);

    // A delta against it decodes to the new world, carried-over entries and all.
    game::Snapshot next = world_of(64);
    // Only tank 11 moves. Tank 12 and flag 20 have to be taken from the stored baseline for the
    // result to equal next.
    next.tanks[11] = tank_at(128);
    client_receive_snapshot(state, datagram(header_of(2, 1, 41), next, world_of(64)));
    EXPECT_EQ(state.snapshots.at(2), next);
    EXPECT_EQ(state.tank_tracks.at(11).back(), (SnapshotTrackRecord{41, tank_at(128)}));
    // An unchanged tank still gains a record for the new tick, so its track advances along with
    // the others.
    EXPECT_EQ(state.tank_tracks.at(12).size(), 2u);
}

TEST(ClientSnapshotReception, RefusedDatagramsAreCountedAndChangeNothingElse) {
    ClientReplication state = new_client_replication();
    // Sequences 1 to 65, each coded against nothing: the store keeps 64.
    for (std::uint32_t sequence = 1; sequence <= 65; ++sequence) {
        // Local time and server tick rise together, so the arrival offset stays constant through
        // the loop.
        state.local_ticks = sequence;
        client_receive_snapshot(state, datagram(header_of(sequence, 0, sequence), world_of(1)));
    }
    ASSERT_EQ(state.snapshots.size(), 64u);
    ASSERT_EQ(state.snapshot_order.size(), 64u);
    // The 65th arrival pushes out the oldest entry, sequence 1, leaving 2 to 65.
    EXPECT_EQ(state.snapshot_order.front(), 2u);
    EXPECT_FALSE(state.snapshots.contains(1));
    EXPECT_EQ(state.arrival_offsets.size(), 64u);

    // Remembered so that the check after the refused datagrams doesn't depend on how many records
    // a track keeps.
    const auto track_size = state.tank_tracks.at(11).size();
    const std::vector<std::vector<std::uint8_t>> refused = {
        // Its baseline left the store 64 arrivals ago.
        datagram(header_of(66, 1, 66), world_of(2), world_of(1)),
        // A baseline never received.
        datagram(header_of(67, 900, 67), world_of(2), world_of(1)),
        // Not a snapshot, and a datagram cut short.
        {2, 0, 0, 0},
        {},
        [] {
            // Sequence 68 with baseline 0 would be acceptable in full, so the missing half alone
            // causes the refusal.
            auto cut = datagram(header_of(68, 0, 68), world_of(5));
            cut.resize(cut.size() / 2);
            return cut;
        }(),
    };
    for (const auto& bytes : refused) {
        client_receive_snapshot(state, bytes);
    }
    EXPECT_EQ(state.snapshots_rejected, refused.size());
    EXPECT_EQ(state.snapshots_received, 65u);
    // The refused headers name sequences 66 and 67, yet the newest values must not move: they
    // advance only for a snapshot that decoded.
    EXPECT_EQ(state.newest_sequence, 65u);
    EXPECT_EQ(state.newest_tick, 65u);
    EXPECT_EQ(state.snapshots.size(), 64u);
    EXPECT_EQ(state.tank_tracks.at(11).size(), track_size);
}

TEST(ClientSnapshotReception, LateSnapshotIsStoredWithoutTimingOrOlderTrackRecords) {
    ClientReplication state = new_client_replication();
    client_receive_snapshot(state, datagram(header_of(1, 0, 10), world_of(1)));
    // Skips sequence 2, so the newest tick is already 12 when tick 11 arrives.
    client_receive_snapshot(state, datagram(header_of(3, 0, 12), world_of(3)));
    state.clock_started = true;
    // Sequence 2 (tick 11) arrives last; it also names a tank first seen here.
    game::Snapshot late = world_of(2);
    late.tanks[13] = tank_at(7);
    client_receive_snapshot(state, datagram(header_of(2, 1, 11), late, world_of(1)));

    EXPECT_EQ(state.snapshots_received, 3u);
    EXPECT_EQ(state.snapshots.at(2), late);
    EXPECT_EQ(state.newest_sequence, 3u);
    EXPECT_EQ(state.newest_tick, 12u);
    // The late arrival adds no timing sample; the two in-order ones remain.
    EXPECT_EQ(state.arrival_offsets.size(), 2u);
    // The track holds ticks 10 and 12. Inserting 11 now would break its rising tick order.
    EXPECT_EQ(state.tank_tracks.at(11).size(), 2u);
    EXPECT_EQ(state.tank_tracks.at(11).back().tick, 12u);
    // Tank 13 has no newer record to conflict with, so even a late snapshot may start its track.
    EXPECT_EQ(state.tank_tracks.at(13).size(), 1u);
    EXPECT_EQ(state.tank_tracks.at(13).back().tick, 11u);
}

TEST(ClientSnapshotReception, DelayFollowsTheArrivalSpread) {
    struct Case {
        int late_samples;  // of 64, arriving 4 ticks late
        double delay;
    };
    // Index 60 of the sorted spreads decides: 3 late ones leave it at 0,
    // 4 late ones put it at 4 ticks, which gives the cap.
    for (const Case c : {Case{3, 2.0}, Case{4, 8.0}, Case{0, 2.0}}) {
        // A new state per case, so the 64 offsets belong to this case alone.
        ClientReplication state = new_client_replication();
        for (std::uint32_t k = 1; k <= 64; ++k) {
            // The late samples are the last ones: with 4 of them, k = 61 to 64 arrive at offset
            // 104 and the rest at 100, giving spreads of 4 and 0.
            const bool late = static_cast<int>(k) > 64 - c.late_samples;
            state.local_ticks = 100 + k + (late ? 4 : 0);
            client_receive_snapshot(state, datagram(header_of(k, 0, k), world_of(1)));
        }
        EXPECT_EQ(state.interp_delay, c.delay) << c.late_samples;
    }
    // One late sample of two: index 1 is 1 tick, 2 + 1.5.
    ClientReplication state = new_client_replication();
    // Offsets are local tick minus server tick: 10 - 5 = 5 here and 12 - 6 = 6 below, a spread of
    // 1.
    state.local_ticks = 10;
    client_receive_snapshot(state, datagram(header_of(1, 0, 5), world_of(1)));
    state.local_ticks = 12;
    client_receive_snapshot(state, datagram(header_of(2, 0, 6), world_of(1)));
    EXPECT_EQ(state.interp_delay, 3.5);
}

// The rule is the larger of the old value and the smaller of input_ack and next_sequence - 1. With
// next_sequence 10 and input_ack 50 that gives 9. With next_sequence 0 the subtraction would wrap
// to the largest 32-bit value and let the 3 through, so that case is expected to stay at 0.
TEST(ClientSnapshotReception, InputAckRaisesAcknowledgedUpToTheLastCommandMade) {
    struct Case {
        std::uint32_t next_sequence;
        std::uint32_t acknowledged;
        std::uint32_t input_ack;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {10, 2, 5, 5},   // raised
        {10, 2, 50, 9},  // never past the last command made
        {10, 7, 5, 7},   // never lowered
        {1, 0, 3, 0},    // nothing made yet
        {0, 0, 3, 0},    // a wrapped counter makes nothing acknowledged
    };
    for (const Case& c : cases) {
        ClientReplication state = new_client_replication();
        state.inputs.next_sequence = c.next_sequence;
        state.inputs.acknowledged = c.acknowledged;
        game::SnapshotHeader header = header_of(1, 0, 3);
        header.input_ack = c.input_ack;
        client_receive_snapshot(state, datagram(header, world_of(1)));
        EXPECT_EQ(state.inputs.acknowledged, c.expected) << c.input_ack;
    }
}

TEST(ClientSnapshotReception, StateWordsBecomeTheAcknowledgedTankState) {
    ClientReplication state = new_client_replication();
    // Commands up to 29 count as made, so the acknowledgement of 20 below is not cut down.
    state.inputs.next_sequence = 30;
    game::Snapshot snapshot = world_of(1);
    // The key names the tank the state words describe and comes back as acked_state's tank_id.
    snapshot.value_key = 11;
    snapshot.values = std::vector<std::uint32_t>(game::kTankStateWords, 5);
    game::SnapshotHeader header = header_of(1, 0, 100);
    header.input_ack = 20;
    header.input_queue = 3;
    client_receive_snapshot(state, datagram(header, snapshot));

    ASSERT_TRUE(state.prediction.acked_state);
    EXPECT_EQ(state.prediction.acked_state->words, *snapshot.values);
    EXPECT_EQ(state.prediction.acked_state->input_sequence, 20u);
    EXPECT_EQ(state.prediction.acked_state->tank_id, 11u);
    // A tick is 32 ms and the state is dated one tick before the header's: 3200 - 32 = 3168.
    EXPECT_EQ(state.prediction.acked_state->time_ms, 100u * 32 - 32);
    // A new sample weighs one tenth: from 0, a queue length of 3 moves the average to 0.3.
    EXPECT_DOUBLE_EQ(state.prediction.queue_average, 0.3);
    EXPECT_EQ(state.prediction.statistics.queue_history, (std::vector<std::int32_t>{3}));

    // A full history drops its oldest half before taking the next value.
    state.prediction.statistics.queue_history.assign(100'000, 1);
    header = header_of(2, 1, 101);
    // Queue lengths are signed, and a negative one must reach the history unchanged.
    header.input_queue = -2;
    // Coding the world against itself gives a delta without changes; the header's queue value
    // still has to be recorded.
    client_receive_snapshot(state, datagram(header, snapshot, snapshot));
    EXPECT_EQ(state.prediction.statistics.queue_history.size(), 50'001u);
    EXPECT_EQ(state.prediction.statistics.queue_history.back(), -2);
}

// A second machine over the same asset set, joining the first over a
// loopback socket.
class ClientSnapshotLoopback : public test::DevAssetHost {
protected:
    // Declaration order matters: hooks holds a reference to host, and parts is built from both, so
    // host must come first. Inside the fixture, machine.host is the joining client and plain host
    // is the server.
    struct Machine {
        HostContext host;
        HostRulesHooks hooks{host};
        HostParts parts{host, hooks};
        test::MenuSink sink;
    };

    // Sets up the client with its own server state, sound and menu sink, while taking the asset
    // directory and asset set from the fixture's host, so both sides work from the same data.
    void prepare(Machine& machine) {
        HostContext& client = machine.host;
        client.console.log.echo = false;
        client.audio = std::make_unique<test::RecordingAudio>();
        client.data.asset_dir = host.data.asset_dir;
        client.data.assets = host.data.assets;
        client.rules.server_state = gameplay::new_server_state();
        // The client and the sink point at each other, so the Machine must stay in place and
        // outlive its ticks.
        client.client_side = &machine.sink;
        machine.sink.host = &client;
        // Opens the client's sockets with loopback scope; a failed bind is returned to the caller
        // as an error.
        client.session.block.transport_factory =
            [](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
            KR_TRY(pair, net::bind_udp_sockets(port, net::BindScope::Loopback));
            return std::unique_ptr<net::Transport>(std::move(*pair));
        };
        // Has to run before the loop, which marks the entries present at that moment.
        machine.hooks.reload_game_data();
        for (assets::DefRegistryEntry& entry : client.data.defs.entries) {
            entry.permanent = true;
        }
    }
};

TEST_F(ClientSnapshotLoopback, AJoinedClientStoresTheServersSnapshotsAndSendsItsCommands) {
    // Set before the server is created, so that creation sees the limit.
    hooks.set_setting(gameplay::SettingKey::max_players, "8");
    lend_server_state_or_stop(host.rules, hooks,
                              [](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                  gameplay::createServer(state, h, true, "missions/kr1_5.ron");
                              });
    ASSERT_TRUE(server_local_address(host.session.block));
    // The port is read back from the bound server, so the test needs no fixed port number.
    const std::string address =
        "127.0.0.1:" + std::to_string(server_local_address(host.session.block)->port);
    HostParts server_parts(host, hooks);
    Machine machine;
    prepare(machine);
    HostContext& client = machine.host;
    (void)join_remote_server(client.link, client.client, client.loading, client.user,
                             {address, ""});

    game::TankInput forward;
    forward.throttle = 1.0f;
    // The game step paces a still command of its own each tick, so the
    // server takes the test's and those in turn.
    bool forward_applied = false;
    // Ticks server and client alternately until the condition holds. After 20 seconds it gives up
    // and returns the condition's last value, so a stalled connection fails the test and doesn't
    // hang it.
    const auto run_until = [&](const auto& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            host_tick(host, hooks, server_parts);
            for (const auto& [id, remote] : host.session.block.clients) {
                // Remembered across iterations, because the next still command overwrites
                // last_command and a check after the loop could miss the forward one.
                forward_applied = forward_applied || remote.last_command.throttle == 1.0f;
            }
            // Paced before the client's own tick, so this command is queued ahead of the still one
            // that tick makes.
            pace_client_input(client.client, forward);
            host_tick(client, machine.hooks, machine.parts);
            std::this_thread::yield();
        }
        return done();
    };
    ASSERT_TRUE(run_until([&] {
        return client.client.client_replication &&
               client.client.client_replication->snapshots_received >= 20;
    })) << (client.client.client_replication ? client.client.client_replication->snapshots_received
                                             : 0);

    // Taken after the wait, when no further tick can replace the state it refers to.
    const ClientReplication& state = *client.client.client_replication;
    EXPECT_EQ(state.snapshots_rejected, 0u);
    EXPECT_LE(state.snapshots.size(), kStoredSnapshots);
    EXPECT_EQ(state.snapshots.size(), state.snapshot_order.size());
    // The newest snapshot must still be stored, so later deltas can use it as their baseline.
    EXPECT_TRUE(state.snapshots.contains(state.newest_sequence));
    EXPECT_GT(state.newest_tick, 0u);
    // The client's own tank is named in the header and its track follows it.
    EXPECT_NE(state.controlled_id, 0u);
    EXPECT_TRUE(state.tank_tracks.contains(state.controlled_id));
    // The server confirms the commands the client sent.
    EXPECT_GT(state.inputs.acknowledged, 0u);
    // next_sequence belongs to a command not yet made, so an acknowledgement has to stay below it.
    EXPECT_LT(state.inputs.acknowledged, state.inputs.next_sequence);
    // Stops the test here if the client isn't listed, since the next line reads the first entry.
    ASSERT_EQ(host.session.block.clients.size(), 1u);
    EXPECT_TRUE(host.session.block.clients.begin()->second.input.last_applied);
    EXPECT_TRUE(forward_applied);
}

}  // namespace
}  // namespace kr::engine
