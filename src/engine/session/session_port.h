#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/address.h"
#include "net/transport.h"
#include "platform/result.h"

// The server's port: the ports tried in turn, the binding of the game
// sockets, and the router port mapping of the bound port.
namespace kr::engine {

struct SessionBlock;
class SessionHost;

// What the port-mapping thread reports of the server's port.
struct PortMappingReport {
    enum class State : std::uint8_t { Pending, Mapped, Failed };
    State state = State::Pending;
    std::string method;  // "UPnP" or "NAT-PMP"
    std::optional<std::string> external_address;
    std::uint16_t external_port = 0;
    std::string failure;
    bool operator==(const PortMappingReport&) const = default;
};

// The router port mapping of the server's port. A server that wants a
// mapping and has no mapper of its own gets the router mapping thread
// (router_port_mapper.h); tests hand in a fake.
class PortMapper {
public:
    virtual ~PortMapper() = default;
    virtual void start(std::uint16_t local_port) = 0;
    // Ends the mapping without waiting for the router.
    virtual void stop() = 0;
    // Lent until the next call; a status asked for every step is not copied.
    virtual const PortMappingReport& status() = 0;
};

using TransportFactory = std::function<Result<std::unique_ptr<net::Transport>>(std::uint16_t port)>;

// Binds the game sockets on one port, through the factory when one is set.
Result<std::unique_ptr<net::Transport>> bind_udp_port(SessionBlock& block, std::uint16_t port);
// The ports tried in turn: the fixed or requested port and the nine after
// it, only 0 when that is 0, the default game port and the nine after it
// otherwise.
std::vector<std::uint16_t> server_port_candidates(const SessionBlock& block);
// Records whether connections are allowed and opens the port the first time.
void open_server_port(SessionBlock& block, SessionHost& host, bool allow);
std::optional<net::SocketAddress> server_local_address(const SessionBlock& block);

}  // namespace kr::engine
