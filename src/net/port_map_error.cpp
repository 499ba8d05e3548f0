#include "net/port_map_error.h"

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
    return from_socket_error(platform::socket_error(error_number));
}

std::string from_socket_error(const platform::SocketError& error) {
    if (error.kind == platform::SocketFailure::WouldBlock ||
        error.kind == platform::SocketFailure::TimedOut) {
        return port_map_timed_out();
    }
    return "network error: " + error.text;
}

}  // namespace kr::net
