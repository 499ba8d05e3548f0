#include "master/master_server.h"

#include <gtest/gtest.h>

#include "net/transport.h"
#include "platform/clock.h"
#include "platform/quit.h"

namespace kr::master {
namespace {

TEST(MasterServer, APortInUseIsAnErrorNamingThePort) {
    // Held on loopback: the master's bind of every address then fails.
    auto held = net::bind_udp_socket_at(net::SocketAddress::loopback_v4(0));
    ASSERT_TRUE(held.ok());
    MasterConfig config;
    config.udp_port = (*held)->local_address().port;
    const platform::ManualClock clock;
    const Status run = master_server_run(config, clock);
    ASSERT_FALSE(run.ok());
    EXPECT_TRUE(
        run.error().starts_with("cannot bind UDP port " + std::to_string(config.udp_port) + ": "))
        << run.error();
}

}  // namespace
}  // namespace kr::master
