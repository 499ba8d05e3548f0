/*
 * Opens the game server on the first candidate UDP port that binds and then keeps a router mapping
 * for that port in line with a setting. open_server_port takes the candidate list, binds through
 * bind_udp_port, wraps the transport in a simulated link and leaves the running NetServer in the
 * session block. update_port_mapping works from that server's bound address, so it belongs after
 * the opening. What must outlast a call is kept in the block, which lets repeated calls skip work
 * already done.
 */
#include "engine/session/session_port.h"

#include <string>

#include "engine/session/router_port_mapper.h"
#include "engine/session/session.h"
#include "engine/session/session_poll_parts.h"
#include "net/random.h"
#include "platform/ascii.h"
#include "platform/ports.h"

namespace kr::engine {

Result<std::unique_ptr<net::Transport>> bind_udp_port(SessionBlock& block, std::uint16_t port) {
    if (block.transport_factory) {
        return (*block.transport_factory)(port);
    }
    KR_TRY(pair, net::bind_udp_sockets(port));
    return std::unique_ptr<net::Transport>(std::move(*pair));
}

std::vector<std::uint16_t> server_port_candidates(const SessionBlock& block) {
    // A fixed port wins over a requested one by being set at all, so a fixed port of 0 still
    // counts as chosen. With 0 the system picks a free port, which makes trying further numbers
    // pointless.
    const auto chosen = block.fixed_port ? block.fixed_port : block.requested_port;
    if (chosen && *chosen == 0) {
        return {0};
    }
    const std::uint32_t first = chosen ? *chosen : platform::kDefaultGamePort;
    std::vector<std::uint16_t> ports;
    // Counted in 32 bits so that the range ends at 65535 instead of wrapping to 0: a first port of
    // 65530 gives the six ports 65530 to 65535.
    for (std::uint32_t p = first; p < first + 10 && p <= 0xFFFF; ++p) {
        ports.push_back(static_cast<std::uint16_t>(p));
    }
    return ports;
}

void open_server_port(SessionBlock& block, SessionHost& host, bool allow) {
    block.accepting = allow;
    // Disallowing connections only clears the flag; a server already open stays open. After a
    // failed opening there is no server, so the next allowing call tries the ports again.
    if (!allow || block.server) {
        return;
    }
    if (!block.ban_list_loaded) {
        host.load_ban_list();
        block.ban_list_loaded = true;
    }
    const auto candidates = server_port_candidates(block);
    std::string last_error;
    for (std::uint16_t port : candidates) {
        auto transport = bind_udp_port(block, port);
        if (!transport.ok()) {
            last_error = transport.error();
            continue;
        }
        // Read before the transport is moved into the link. It holds the port really bound, which
        // differs from the candidate when that was 0.
        const net::SocketAddress local = (*transport)->local_address();
        net::SplitMix64 seeder{net::random_seed()};
        auto link = net::create_simulated_link(std::move(*transport), seeder.next());
        block.server_link = link.handle;
        net::NetServerConfig config;
        config.build = protocol_identity(block);
        config.max_connections = block.max_connections;
        block.server = std::make_unique<net::NetServer>(std::move(link.socket), config);
        host.log(LogLevel::normal, "Server listening on " + net::address_text(local));
        block.unbound_ports.clear();
        return;
    }
    // Reached only when no candidate could be bound. The whole list is kept for others to read
    // until a later opening succeeds and clears it.
    block.unbound_ports = candidates;
    host.log(LogLevel::warning,
             format_text("allowConnections: could not open UDP port %u: %s",
                         static_cast<unsigned>(candidates.front()), last_error.c_str()));
}

std::optional<net::SocketAddress> server_local_address(const SessionBlock& block) {
    if (!block.server) {
        return std::nullopt;
    }
    return block.server->transport().local_address();
}

void update_port_mapping(SessionBlock& block, SessionHost& host) {
    const auto number = leading_integer(host.setting("net.port_mapping"));
    const bool wanted = block.accepting && !block.transport_factory && number && *number != 0;
    if (!wanted) {
        // The mapper object is kept after the stop, so a later start reuses it.
        if (block.port_mapping_started && block.port_mapper) {
            block.port_mapper->stop();
        }
        block.port_mapping_started = false;
        // Forgetting the last logged report lets the next mapping be logged even if its report is
        // the same.
        block.port_mapping_logged.reset();
        return;
    }
    const std::uint16_t port = block.server->transport().local_address().port;
    if (!block.port_mapping_started) {
        if (!block.port_mapper) {
            block.port_mapper = std::make_unique<RouterPortMapper>();
        }
        block.port_mapper->start(port);
        block.port_mapping_started = true;
    }
    const PortMappingReport& status = block.port_mapper->status();
    // Compares the whole report, so repeated calls log a state once and again only when some field
    // changes. An empty optional equals no report, so the first one always passes; a pending one
    // is remembered without a log line.
    if (block.port_mapping_logged == status) {
        return;
    }
    block.port_mapping_logged = status;
    if (status.state == PortMappingReport::State::Mapped) {
        host.log(
            LogLevel::normal,
            format_text("Router port mapping (%s): %s:%u -> UDP %u", status.method.c_str(),
                        status.external_address.value_or("?").c_str(),
                        static_cast<unsigned>(status.external_port), static_cast<unsigned>(port)));
    } else if (status.state == PortMappingReport::State::Failed) {
        host.log(LogLevel::warning,
                 format_text("Router port mapping failed (%s); forward UDP %u by hand for "
                             "internet players",
                             status.failure.c_str(), static_cast<unsigned>(port)));
    }
}

}  // namespace kr::engine
