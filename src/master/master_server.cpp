#include "master/master_server.h"

#include <array>
#include <memory>

#include "net/transport.h"
#include "platform/quit.h"

namespace kr::master {

namespace {

constexpr std::int64_t kQuitLookUs = 50'000;

}  // namespace

Status master_server_run(const MasterConfig& config, const platform::Clock& clock) {
    auto bound = net::bind_udp_sockets(config.udp_port);
    if (!bound.ok()) {
        return err("cannot bind UDP port " + std::to_string(config.udp_port) + ": " +
                   bound.error());
    }
    std::unique_ptr<net::UdpSocketPair> socket = std::move(bound).value();
    std::array<std::uint8_t, 1500> buffer{};
    while (!platform::quit_flag()) {
        // Nothing answers yet: what arrives is taken so that the socket's
        // queue never fills.
        while (socket->recv_from(buffer)) {
        }
        clock.sleep_until(platform::deadline_after(clock.now_us(), kQuitLookUs));
    }
    return {};
}

}  // namespace kr::master
