// Sixteen remote players join a hosted network game with eight bots over the
// in-memory network, each through every load phase, and play.

#include "support/host_clients.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "gameplay/bots.h"
#include "gameplay/server_state.h"
#include "support/dev_asset_host.h"

namespace kr::engine {
namespace {

using HostClientsTest = test::DevAssetHost;

TEST_F(HostClientsTest, SixteenRemotePlayersPassEveryLoadPhaseAndEnterTheGameBesideEightBots) {
    constexpr std::size_t kPlayers = 16;
    auto network = std::make_shared<test::MemoryNetwork>();
    test::use_memory_network(host, network);
    test::host_network_game(host, hooks, "missions/kr1_5.ron", 8, 32);
    ASSERT_TRUE(host.session.block.server);
    ASSERT_TRUE(host.session.block.accepting);
    ASSERT_EQ(server_local_address(host.session.block), test::memory_server_address(28000));

    test::HostClients clients(network, test::memory_server_address(28000));
    const std::vector<std::string> tanks = {"GoldHeavyTank", "SilverMediumTank"};
    clients.join(kPlayers, tanks, session_now(host.session.block));
    ASSERT_TRUE(clients.connects_started());

    HostParts parts(host, hooks);
    const auto tick = [&] { host_tick(host, hooks, parts); };
    // The server limits the rate of handshakes, so the joins take a
    // second or so of ticks; the bound only stops a broken join.
    const int ticks = test::run_until_all_started(host, clients, tick, 1000);
    for (const test::HostClient& c : clients.clients()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.connected);
        EXPECT_TRUE(c.mission_loaded_sent);
        EXPECT_TRUE(c.started);
        EXPECT_FALSE(c.dropped) << *c.dropped;
    }
    ASSERT_EQ(clients.started(), kPlayers) << "after " << ticks << " ticks";

    // A few more steps: the tanks asked for at the mission start are made,
    // and the players' input datagrams go through without costing anyone the
    // connection.
    for (int i = 0; i < 10; ++i) {
        clients.queue_inputs(session_now(host.session.block));
        tick();
        test::advance_host_clock(host);
        clients.step(session_now(host.session.block));
    }
    EXPECT_GT(clients.take_bytes_sent_to_clients(), 0u);
    EXPECT_EQ(clients.started(), kPlayers);

    ASSERT_EQ(host.session.block.clients.size(), kPlayers);
    ASSERT_TRUE(host.rules.server_state);
    const gameplay::ServerState& state = *host.rules.server_state;
    std::vector<std::string> names;
    for (const auto& [id, record] : host.session.block.clients) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(record.loaded);
        EXPECT_TRUE(record.connection);
        const auto player = player_connection(host.rules.match, id);
        ASSERT_TRUE(player);
        const gameplay::MatchPlayer& p = state.players.at(*player);
        EXPECT_EQ(p.kind, gameplay::ConnectionKind::remote_client);
        EXPECT_EQ(p.phase, 4);
        EXPECT_TRUE(p.tank);
        names.push_back(p.name.value_or(""));
    }
    // Every player under the name it joined with.
    std::vector<std::string> joined;
    for (const test::HostClient& c : clients.clients()) {
        joined.push_back(c.name);
    }
    std::sort(names.begin(), names.end());
    std::sort(joined.begin(), joined.end());
    EXPECT_EQ(names, joined);

    ASSERT_TRUE(state.bot_ids);
    EXPECT_EQ(state.bot_ids->size(), 8u);
    EXPECT_EQ(state.client_ids.size(), kPlayers);
    for (const ConsoleLine& line : host.console.log.lines) {
        EXPECT_NE(line.level, LogLevel::error) << line.text;
    }
}

}  // namespace
}  // namespace kr::engine
