#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/socket.h"

namespace kr::net {

// Router port mapping fails with a text, the project's one error type: the
// mapping thread puts it into its status and the host logs it, so every text
// is shown to the user as it stands. A text of one layer starts by habit with
// "UPnP: ", "NAT-PMP: " or "port mapping: "; these are the texts every layer
// shares.
std::string port_map_no_gateway();
std::string port_map_timed_out();
// The router said no, for the reason given.
std::string port_map_refused(std::string_view reason);
// The system's own error.
std::string port_map_network_error(std::error_code error);

// A failed socket call (bind, connect, send, receive, a time-out setting, a
// name lookup) as a mapping error: a time-out or a would-block is the
// router's silence, anything else the system's own error. from_io_error
// reads a system error code, from_socket_error the failure a platform socket
// call gave.
std::string from_io_error(int error_number);
std::string from_socket_error(const platform::SocketError& error);

// The time-outs and deadlines of the mapping exchanges. They bound real
// network waits on the mapping thread, never anything of the world step.
using PortMapClock = std::chrono::steady_clock;

}  // namespace kr::net
