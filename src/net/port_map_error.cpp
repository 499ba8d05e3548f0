#include "net/port_map_error.h"

#include <cerrno>

#include "platform/overload.h"

namespace kr::net {

std::string PortMapError::text() const {
    return std::visit(
        Overload{
            [](const NoGateway&) -> std::string { return "no default gateway found"; },
            [](const TimedOut&) -> std::string { return "no answer from the router (timed out)"; },
            [](const Refused& r) { return "refused by the router: " + r.text; },
            [](const Network& n) { return "network error: " + n.error.message(); },
            [](const Message& m) { return m.text; },
        },
        kind);
}

PortMapError from_io_error(int error_number) {
    if (error_number == EAGAIN || error_number == EWOULDBLOCK || error_number == ETIMEDOUT) {
        return PortMapError::timed_out();
    }
    return {PortMapError::Network{std::error_code(error_number, std::system_category())}};
}

}  // namespace kr::net
