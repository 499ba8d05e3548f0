// A hosted network game as its players see it: the player at the server's
// own machine joins through the local link, a remote player joins over a
// loopback UDP socket, both pass every load phase, and the remote player's
// input datagrams drive its tank in the server's world.

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "engine/session/session.h"
#include "gameplay/messages.h"
#include "net/transport.h"
#include "shell/vars.h"
#include "support/dev_asset_host.h"
#include "support/host_clients.h"

namespace kr::engine {
namespace {

struct Point {
    double x = 0, y = 0, z = 0;
};

// The position at the front of an object's transform text.
std::optional<Point> position_of(gameplay::HostHooks& hooks, gameplay::ObjectId object) {
    std::istringstream in(hooks.object_transform(object));
    Point p;
    if (!(in >> p.x >> p.y >> p.z)) {
        return std::nullopt;
    }
    return p;
}

// Over the ground: a tank dropped at its spawn point may still be falling
// when the drive starts.
double ground_distance(const Point& a, const Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

class HostJoinPlay : public test::DevAssetHost {
protected:
    std::optional<gameplay::ObjectId> control_object(ClientId id) const {
        const auto found = host.link.control_objects.find(id);
        if (found == host.link.control_objects.end()) {
            return std::nullopt;
        }
        return found->second;
    }
};

TEST_F(HostJoinPlay, ALocalAndARemotePlayerJoinAndTheRemotePlayersInputsDriveItsTank) {
    // One clock for the host and the remote player: a step is 32 ms of it.
    host_game_for_remote_players();
    ASSERT_TRUE(host.session.block.server);
    ASSERT_TRUE(host.link.server_end);
    const auto local = server_local_address(host.session.block);
    ASSERT_TRUE(local);

    test::HostClients remote(
        [](const net::SocketAddress&) -> std::unique_ptr<net::Transport> {
            auto bound = net::bind_udp_socket_at(net::SocketAddress::loopback_v4(0));
            EXPECT_TRUE(bound.ok());
            return std::move(bound.value());
        },
        net::SocketAddress::loopback_v4(local->port));
    remote.join(1, {}, session_now(host.session.block));
    ASSERT_TRUE(remote.connects_started());

    HostParts parts(host, hooks);
    const auto tick = [&] { host_tick(host, hooks, parts); };
    const int ticks = test::run_until_all_started(host, remote, tick, 1000);
    const test::HostClient& player = remote.clients().front();
    ASSERT_FALSE(player.dropped) << *player.dropped;
    ASSERT_TRUE(player.mission_loaded_sent);
    ASSERT_EQ(remote.started(), 1u) << "after " << ticks << " ticks";

    // Let both tanks be made and settle on the ground before anyone drives.
    for (int i = 0; i < 40; ++i) {
        tick();
        test::advance_host_clock(host);
        remote.step(session_now(host.session.block));
    }
    for (const ConsoleLine& line : host.console.log.lines) {
        // The lighting line of the load's third phase is the one at level 2.
        if (line.text != "Lighting mission....") {
            EXPECT_NE(line.level, LogLevel::error) << line.text;
        }
    }
    // The local player passed its load phases too and has its tank.
    EXPECT_EQ(sink.count_messages<gameplay::MissionStart>(), 1u);
    EXPECT_TRUE(host.link.entered.contains(*host.link.server_end));
    const auto local_tank = control_object(*host.link.server_end);
    ASSERT_TRUE(local_tank);

    ASSERT_EQ(host.session.block.clients.size(), 1u);
    const ClientId remote_id = host.session.block.clients.begin()->first;
    EXPECT_TRUE(host.session.block.clients.begin()->second.loaded);
    const auto remote_tank = control_object(remote_id);
    ASSERT_TRUE(remote_tank);
    ASSERT_NE(*remote_tank, *local_tank);
    ASSERT_TRUE(host.world.game);

    const auto remote_start = position_of(hooks, *remote_tank);
    const auto local_start = position_of(hooks, *local_tank);
    ASSERT_TRUE(remote_start && local_start);

    // Three seconds of full throttle from the remote player; the local
    // player touches nothing.
    constexpr int kDriveSteps = 94;
    for (int i = 0; i < kDriveSteps; ++i) {
        remote.queue_inputs(session_now(host.session.block));
        remote.step(session_now(host.session.block));
        tick();
        test::advance_host_clock(host);
    }
    ASSERT_FALSE(player.dropped) << *player.dropped;
    const SessionClient& record = host.session.block.clients.begin()->second;
    ASSERT_TRUE(record.input.last_applied);
    // Nearly every command reached the server and was taken one per step.
    EXPECT_GE(*record.input.last_applied, static_cast<std::uint32_t>(kDriveSteps - 4));
    EXPECT_LE(record.input.input_queue.size(), 2u);
    EXPECT_EQ(record.last_command.throttle, 1.0f);

    const auto remote_end = position_of(hooks, *remote_tank);
    const auto local_end = position_of(hooks, *local_tank);
    ASSERT_TRUE(remote_end && local_end);
    EXPECT_GT(ground_distance(*remote_start, *remote_end), 10.0);
    EXPECT_LT(ground_distance(*local_start, *local_end), 0.5);
}

}  // namespace
}  // namespace kr::engine
