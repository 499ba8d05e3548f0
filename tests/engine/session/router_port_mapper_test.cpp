// The session's port mapper over the router mapping thread, against a fake
// NAT-PMP router on loopback: the server's port is mapped and logged as the
// session poll reports it, and switching the setting off deletes the
// mapping.

#include "engine/session/router_port_mapper.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/session/session.h"
#include "support/fake_router.h"
#include "support/recording_session_host.h"

namespace kr::engine {
namespace {

using test::read16;

TEST(RouterPortMapper, ReportsEachStatusOfTheThread) {
    EXPECT_EQ(port_mapping_report(net::PortMappingPending{}), PortMappingReport{});
    EXPECT_EQ(
        port_mapping_report(net::PortMappingMapped{29000, std::nullopt, net::PortMapMethod::Upnp}),
        (PortMappingReport{PortMappingReport::State::Mapped, "UPnP", std::nullopt, 29000, ""}));
    EXPECT_EQ(port_mapping_report(net::PortMappingFailed{"NAT-PMP: refused"}),
              (PortMappingReport{PortMappingReport::State::Failed, "", std::nullopt, 0,
                                 "NAT-PMP: refused"}));
    RouterPortMapper idle;
    EXPECT_EQ(idle.status(), PortMappingReport{});  // nothing started
}

TEST(RouterPortMapper, TheSessionMapsItsPortThroughTheRouterAndDeletesItWhenSwitchedOff) {
    test::NatPmpRouterFake fake;
    test::FakeUdpService& router = fake.service;
    net::PortMappingConfig config;
    config.gateway = net::Ipv4{127, 0, 0, 1};
    config.natpmp_port = router.port();
    config.upnp = false;

    SessionBlock block;
    test::FakeHost host;
    block.requested_port = 0;
    block.port_mapper = std::make_unique<RouterPortMapper>(config);
    open_server_port(block, host, true);
    ASSERT_TRUE(block.server);
    const std::uint16_t port = server_local_address(block)->port;
    host.settings["net.port_mapping"] = "1";

    const std::string mapped =
        "Router port mapping (NAT-PMP): 203.0.113.7:" + std::to_string(port + 1000) + " -> UDP " +
        std::to_string(port);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!host.logged(mapped) && std::chrono::steady_clock::now() < guard) {
        session_poll(block, host);
        std::this_thread::yield();
    }
    ASSERT_TRUE(host.logged(mapped));
    // The address question, then the mapping of the server's own port.
    ASSERT_TRUE(router.log().wait_for(2));
    EXPECT_EQ(read16(router.log().requests()[1], 4), port);

    host.settings["net.port_mapping"] = "0";
    session_poll(block, host);
    ASSERT_TRUE(router.log().wait_for(3));
    const std::string deletion = router.log().requests()[2];
    EXPECT_EQ(read16(deletion, 4), port);
    EXPECT_EQ(deletion.substr(8, 4), std::string(4, '\0'));
    EXPECT_EQ(host.count_prefix("Router port mapping"), 1);
}

struct CountingMapper final : PortMapper {
    int* stops;
    explicit CountingMapper(int* s) : stops(s) {}
    void start(std::uint16_t) override {}
    void stop() override { ++*stops; }
    const PortMappingReport& status() override { return report_; }
    PortMappingReport report_;
};

// The shut-down's stop of the server ends a running mapping at once: no
// session poll follows it to notice the server is gone.
TEST(RouterPortMapper, StoppingTheServerEndsTheMapping) {
    HostContext host;
    host.console.log.echo = false;
    int stops = 0;
    host.session.block.port_mapper = std::make_unique<CountingMapper>(&stops);
    host.session.block.port_mapping_started = true;
    host.session.block.port_mapping_logged = PortMappingReport{};
    stop_server(host);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(host.session.block.port_mapping_started);
    EXPECT_FALSE(host.session.block.port_mapping_logged);
    stop_server(host);
    EXPECT_EQ(stops, 1);  // nothing left to stop
}

}  // namespace
}  // namespace kr::engine
