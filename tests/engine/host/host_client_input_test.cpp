/*
 * Joins one client to a hosted game over loopback, sends it a single hand-built input datagram and
 * checks what lands in that client's input queue on the host. One thread drives both ends through
 * the step lambda, so neither side advances unless step runs. The test steps until both ends agree
 * on the connection, queues the datagram, then steps again until the queue fills.
 */
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/client/client_connect.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "engine/session/session.h"
#include "game/input_command.h"
#include "gameplay/server_start.h"
#include "net/client.h"
#include "net/input_moves.h"
#include "net/transport.h"
#include "platform/bits.h"
#include "support/dev_asset_host.h"

namespace kr::engine {
namespace {

// Only keeps a broken build from spinning forever.
constexpr auto kSocketWait = std::chrono::seconds(10);

using HostClientInput = test::DevAssetHost;

TEST_F(HostClientInput, ARemoteClientsInputDatagramFillsItsQueue) {
    start_network_game();
    ASSERT_TRUE(host.session.block.server);
    const auto local = server_local_address(host.session.block);
    ASSERT_TRUE(local);

    const auto joining = connect_loopback_client("Remy");
    ASSERT_TRUE(joining);
    net::NetClient& client = *joining;

    HostParts parts(hooks);
    // The client has no connection object at first, hence the guard around send. A disconnect is
    // reported here with its reason, since the waiting loops would otherwise only run to their
    // deadline.
    const auto step = [&] {
        host_tick(host, hooks, parts);
        client.poll(session_now(host.session.block));
        for (auto& event : client.take_events()) {
            if (auto* gone = std::get_if<net::ClientEvent::Disconnected>(&event.detail)) {
                ADD_FAILURE() << gone->reason.text();
            }
        }
        if (auto* connection = client.connection()) {
            connection->send(session_now(host.session.block), client.transport());
        }
        std::this_thread::yield();
    };
    auto deadline = std::chrono::steady_clock::now() + kSocketWait;
    // The two ends can learn of the connection at different steps, so both conditions must hold
    // before the id is read. On a timeout the loop just ends and the assertions after it fail.
    while ((host.session.block.clients.empty() || client.state() != net::ClientState::Connected) &&
           std::chrono::steady_clock::now() < deadline) {
        step();
    }
    ASSERT_EQ(host.session.block.clients.size(), 1u);
    ASSERT_EQ(client.state(), net::ClientState::Connected);
    const ClientId id = host.session.block.clients.begin()->first;
    // Looks the record up afresh on each call, because a tick may have removed the client; a
    // missing record counts as an empty queue.
    const auto queued = [&] {
        const auto found = host.session.block.clients.find(id);
        return found == host.session.block.clients.end() ? 0
                                                         : found->second.input.input_queue.size();
    };

    // Five commands as the client makes them: the newest four go out, with
    // a display clock of 2.5 ticks.
    std::vector<net::InputMove<game::TankInput>> history;
    for (std::uint32_t sequence = 1; sequence <= 5; ++sequence) {
        game::TankInput input;
        input.turn = -0.3f;
        input.throttle = sequence >= 4 ? 1.0f : 0.0f;
        input.yaw_turn = 0.02f * static_cast<float>(sequence);
        input.buttons = sequence == 5 ? game::kFireButton : 0;
        history.push_back({sequence, input});
    }
    platform::BitWriter writer;
    writer.write_bits(2, 8);
    net::write_input_moves<game::TankInputCodec>(
        std::span<const net::InputMove<game::TankInput>>(history), 4, writer);
    writer.write_bit(true);
    // The clock travels in sixteenths of a tick: 40 / 16 = 2.5, the value expected in
    // clock_sample.
    writer.write_bits(40, 32);
    const auto datagram = writer.finish_bits();
    ASSERT_EQ(client.connection()->queue_message(2, datagram, session_now(host.session.block)),
              net::QueueResult::Queued);

    deadline = std::chrono::steady_clock::now() + kSocketWait;
    while (queued() == 0 && std::chrono::steady_clock::now() < deadline) {
        step();
    }
    ASSERT_EQ(queued(), 4u);
    const SessionClient& record = host.session.block.clients.at(id);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& move = record.input.input_queue[i];
        EXPECT_EQ(move.sequence, 2u + i);
        // The first queued move has sequence 2, which is history[1]. The host holds quantised
        // commands, so the raw one is quantised before the comparison.
        EXPECT_EQ(move.command, game::quantise_input_command(history[1 + i].command));
    }
    const game::TankInput& newest = record.input.input_queue.back().command;
    // Quantising takes the raw turn of -0.3 to a full -1.
    EXPECT_EQ(newest.turn, -1.0f);
    EXPECT_EQ(newest.throttle, 1.0f);
    EXPECT_EQ(newest.buttons, game::kFireButton);
    // Already 5 while the four moves still wait in the queue.
    EXPECT_EQ(record.input.last_applied, 5u);
    ASSERT_TRUE(record.input.clock_sample);
    EXPECT_EQ(record.input.clock_sample->sequence, 5u);
    EXPECT_EQ(record.input.clock_sample->value, 2.5);
}

}  // namespace
}  // namespace kr::engine
