#pragma once

#include <chrono>
#include <string>
#include <system_error>
#include <variant>

namespace kr::net {

// Why one step of router port mapping failed. Its text is what the mapping
// thread puts into its status and the host logs, so every text is shown to
// the user as it stands.
struct PortMapError {
    struct NoGateway {};
    struct TimedOut {};
    struct Refused {
        std::string text;
    };
    struct Network {
        std::error_code error;
    };
    // A complete text; by habit it starts with "UPnP: ", "NAT-PMP: " or
    // "port mapping: ", the layer that wrote it.
    struct Message {
        std::string text;
    };
    using Kind = std::variant<NoGateway, TimedOut, Refused, Network, Message>;

    Kind kind;

    static PortMapError no_gateway() { return {NoGateway{}}; }
    static PortMapError timed_out() { return {TimedOut{}}; }
    static PortMapError refused(std::string text) { return {Refused{std::move(text)}}; }
    static PortMapError message(std::string text) { return {Message{std::move(text)}}; }

    std::string text() const;
};

// A failed socket call (bind, connect, send, receive, a time-out setting, a
// name lookup) as a mapping error: a time-out or a would-block is the
// router's silence, anything else the system's own error.
PortMapError from_io_error(int error_number);

// The time-outs and deadlines of the mapping exchanges. They bound real
// network waits on the mapping thread, never anything of the world step.
using PortMapClock = std::chrono::steady_clock;

}  // namespace kr::net
