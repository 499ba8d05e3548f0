#include "net/port_map_error.h"

#include <cerrno>

namespace kr::net {

std::string port_map_no_gateway() {
    return "no default gateway found";
}

std::string port_map_timed_out() {
    return "no answer from the router (timed out)";
}

std::string port_map_refused(std::string_view reason) {
    return "refused by the router: " + std::string(reason);
}

std::string port_map_network_error(std::error_code error) {
    return "network error: " + error.message();
}

std::string from_io_error(int error_number) {
    if (error_number == EAGAIN || error_number == EWOULDBLOCK || error_number == ETIMEDOUT) {
        return port_map_timed_out();
    }
    return port_map_network_error(std::error_code(error_number, std::system_category()));
}

}  // namespace kr::net
