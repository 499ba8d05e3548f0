#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "net/address.h"
#include "net/http_client.h"
#include "net/port_map_error.h"
#include "net/port_map_socket.h"
#include "platform/result.h"

// UPnP IGD: finding the router's WAN connection service by SSDP and its
// device description, and the three SOAP actions the game sends to it.
namespace kr::net {

// Where SOAP control requests go, and this machine's address toward it.
struct UpnpControl {
    std::string host;
    std::uint16_t port = 80;
    std::string path = "/";
    std::string service_type;
    Ipv4 local_addr{};
    bool operator==(const UpnpControl&) const = default;
};

struct SoapOk {
    std::string body;
};
struct SoapFault {
    std::uint16_t code = 0;
    std::optional<std::string> description;
};
struct SoapFailed {
    std::string error;
};
using SoapOutcome = std::variant<SoapOk, SoapFault, SoapFailed>;

using SoapArguments = std::vector<std::pair<std::string, std::string>>;

inline const SocketAddress kSsdpAddress = SocketAddress::v4(239, 255, 255, 250, 1900);

SoapOutcome soap_request(const UpnpControl& control, std::string_view action,
                         const SoapArguments& arguments, std::chrono::nanoseconds timeout);
// Reads a SOAP answer: 200 is success, else the errorCode the body carries.
SoapOutcome soap_outcome(std::string_view action, const HttpResponse& response);
// A fault or a failure as the error shown to the user.
std::string soap_fault_error(SoapOutcome outcome);
SoapOutcome soap_add_port_mapping(const UpnpControl& control, std::uint16_t external_port,
                                  std::uint16_t internal_port, const Ipv4& internal_client,
                                  std::uint32_t lease_seconds, std::chrono::nanoseconds timeout);
// The lease granted: what was asked, or zero (permanent) from a router that
// takes nothing else.
Result<std::chrono::seconds> upnp_add_mapping(
    const UpnpControl& control, std::uint16_t external_port, std::uint16_t internal_port,
    const Ipv4& internal_client, std::chrono::seconds lease, std::chrono::nanoseconds timeout);
Result<std::optional<Ipv4>> upnp_external_address(const UpnpControl& control,
                                                  std::chrono::nanoseconds timeout);
Status upnp_delete_mapping(const UpnpControl& control, std::uint16_t external_port,
                           std::chrono::nanoseconds timeout);

// The four SSDP search datagrams, one per search target.
std::vector<std::string> ssdp_search_texts();
void ssdp_search(const MapSocket& socket, const SocketAddress& ssdp_addr);
// Searches at `ssdp_addr` for `timeout` (searching again at half of it) and
// reads each new LOCATION until one offers a WAN connection service.
Result<UpnpControl> discover_upnp_gateway(const SocketAddress& ssdp_addr,
                                          std::chrono::nanoseconds timeout);
// The control point of one description. Every URL in it must lead back to
// `gateway`, the private address that answered the search: a router is not
// allowed to send this machine's requests anywhere else.
Result<UpnpControl> read_device_description(std::string_view location, const Ipv4& gateway,
                                            std::chrono::nanoseconds timeout);
// The control point a description text names, before any check of hosts.
Result<UpnpControl> control_from_description(std::string_view location,
                                             std::string_view description);

}  // namespace kr::net
