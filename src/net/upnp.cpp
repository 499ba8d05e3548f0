/*
 * Finds the router by SSDP, reads from its device description where WAN connection requests go,
 * and sends it SOAP requests to add, delete and query mappings. discover_upnp_gateway runs the
 * search and hands each new LOCATION to read_device_description, which fetches it and lets
 * control_from_description pick the service. The UpnpControl that results is what the SOAP calls
 * take. They go through soap_request, and soap_outcome sorts the answer into success, a fault with
 * a code, or a failure, so a caller can react to single codes before soap_fault_error turns the
 * rest into text.
 */
#include "net/upnp.h"

#include <array>
#include <cstring>
#include <limits>

#include "net/address_scope.h"
#include "net/nat_pmp.h"
#include "net/transport.h"
#include "platform/ascii.h"
#include "platform/datagram_socket.h"
#include "platform/ip_text.h"
#include "platform/overload.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::net {
namespace {

// In order of preference: control_from_description takes the first of these that a description
// offers, wherever it stands there. ssdp_search_texts searches for each of them too, so an entry
// added here also adds a datagram to each search.
constexpr std::array<const char*, 3> kWantedServices = {
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANIPConnection:2",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
};
constexpr std::size_t kSsdpBuffer = 2048;

// The result borrows the text's bytes, so the text must outlive its use.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The span must come from a search of this same text, as its offsets mean nothing in another: an
// element found in a service's content is cut from that content, not from the whole description.
std::string slice(std::string_view text, const ElementSpan& span) {
    return std::string(text.substr(span.content_start, span.content_end - span.content_start));
}

// The URL's host must be the gateway itself, whatever name it goes by.
Status require_gateway(const std::string& host, std::uint16_t port, const Ipv4& gateway) {
    // Addresses are compared, not names, so a host name passes when it resolves to the gateway.
    // The port serves only the lookup; a service on any port of the gateway is accepted.
    KR_TRY(ip, resolve_ipv4(host, port));
    if (*ip != gateway) {
        return err("UPnP: " + host + " is not the gateway " + ipv4_dotted(gateway) +
                   " that answered");
    }
    return {};
}

}  // namespace

SoapOutcome soap_outcome(std::string_view action, const HttpResponse& response) {
    if (response.status == 200) {
        return SoapOk{response.body};
    }
    // Any other status is a fault only when the body has an errorCode that fits 16 bits. An HTTP
    // 500 with errorCode 725 gives SoapFault 725; without a readable code it gives SoapFailed,
    // which names only the action and the status.
    if (const auto code_text = element_text(response.body, "errorCode")) {
        if (const auto code = platform::parse_unsigned_decimal(*code_text, 65535)) {
            return SoapFault{static_cast<std::uint16_t>(*code),
                             element_text(response.body, "errorDescription")};
        }
    }
    return SoapFailed{"UPnP: " + std::string(action) + " failed with HTTP " +
                      std::to_string(response.status)};
}

// Arguments are written in the order given. Only their values are escaped: the names and the
// action must be valid XML names already.
SoapOutcome soap_request(const UpnpControl& control, std::string_view action,
                         const SoapArguments& arguments, std::chrono::nanoseconds timeout) {
    std::string args;
    for (const auto& [name, value] : arguments) {
        args += "<" + name + ">" + xml_escape(value) + "</" + name + ">";
    }
    const std::string name(action);
    std::string body = "<?xml version=\"1.0\"?>\r\n";
    body +=
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>";
    body +=
        "<u:" + name + " xmlns:u=\"" + control.service_type + "\">" + args + "</u:" + name + ">";
    body += "</s:Body></s:Envelope>\r\n";
    // The quoted SOAPAction joins service type and action, as in
    // "urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping". Both must agree with the
    // element and namespace in the body, so both places read the same two values.
    const HeaderList headers = {
        {"Content-Type", "text/xml; charset=\"utf-8\""},
        {"SOAPAction", "\"" + control.service_type + "#" + name + "\""},
    };
    const HttpUrl url{control.host, control.port, control.path};
    auto response = http_request(url, "POST", headers, as_bytes(body), timeout);
    if (!response) {
        return SoapFailed{std::move(response).error()};
    }
    return soap_outcome(action, *response);
}

// Takes the outcome by value so that a failure's text can be moved out unchanged. A fault becomes
// its code and, if the router gave one, its description, worded by port_map_refused.
std::string soap_fault_error(SoapOutcome outcome) {
    if (auto* failed = std::get_if<SoapFailed>(&outcome)) {
        return std::move(failed->error);
    }
    if (auto* fault = std::get_if<SoapFault>(&outcome)) {
        std::string text = "UPnP error " + std::to_string(fault->code);
        if (fault->description) {
            text += " " + *fault->description;
        }
        return port_map_refused(text);
    }
    // Success is no error; a caller asking is a broken invariant.
    return "UPnP: no fault";
}

// UPnP expects the arguments in the order the service declares them, so keep this order. A lease
// of 0 asks for a permanent mapping.
SoapOutcome soap_add_port_mapping(const UpnpControl& control, std::uint16_t external_port,
                                  std::uint16_t internal_port, const Ipv4& internal_client,
                                  std::uint32_t lease_seconds, std::chrono::nanoseconds timeout) {
    return soap_request(control, "AddPortMapping",
                        {
                            {"NewRemoteHost", ""},
                            {"NewExternalPort", std::to_string(external_port)},
                            {"NewProtocol", "UDP"},
                            {"NewInternalPort", std::to_string(internal_port)},
                            {"NewInternalClient", ipv4_dotted(internal_client)},
                            {"NewEnabled", "1"},
                            {"NewPortMappingDescription", "Korvel"},
                            {"NewLeaseDuration", std::to_string(lease_seconds)},
                        },
                        timeout);
}

Result<std::chrono::seconds> upnp_add_mapping(
    const UpnpControl& control, std::uint16_t external_port, std::uint16_t internal_port,
    const Ipv4& internal_client, std::chrono::seconds lease, std::chrono::nanoseconds timeout) {
    // Without the clamp the cast would wrap: a lease of -1 s would be asked for as 4294967295 s.
    // Clamped, it becomes 0, a permanent mapping.
    const auto seconds = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(lease.count(), 0, std::numeric_limits<std::uint32_t>::max()));
    SoapOutcome first = soap_add_port_mapping(control, external_port, internal_port,
                                              internal_client, seconds, timeout);
    if (std::holds_alternative<SoapOk>(first)) {
        return std::chrono::seconds(seconds);
    }
    const auto* fault = std::get_if<SoapFault>(&first);
    // With a lease of 0 the second request would only repeat the first, so that case goes straight
    // to the error. Each request gets the full timeout, so this path can take about twice as long.
    if (fault && fault->code == 725 && seconds != 0) {
        // The router takes only permanent mappings.
        SoapOutcome second = soap_add_port_mapping(control, external_port, internal_port,
                                                   internal_client, 0, timeout);
        if (std::holds_alternative<SoapOk>(second)) {
            return std::chrono::seconds(0);
        }
        return err(soap_fault_error(std::move(second)));
    }
    return err(soap_fault_error(std::move(first)));
}

Result<std::optional<Ipv4>> upnp_external_address(const UpnpControl& control,
                                                  std::chrono::nanoseconds timeout) {
    SoapOutcome outcome = soap_request(control, "GetExternalIPAddress", {}, timeout);
    const auto* ok = std::get_if<SoapOk>(&outcome);
    if (!ok) {
        return err(soap_fault_error(std::move(outcome)));
    }
    const auto text = element_text(ok->body, "NewExternalIPAddress");
    std::optional<Ipv4> ip = text ? read_ipv4(*text) : std::nullopt;
    if (ip == Ipv4{0, 0, 0, 0}) {
        ip.reset();
    }
    return ip;
}

Status upnp_delete_mapping(const UpnpControl& control, std::uint16_t external_port,
                           std::chrono::nanoseconds timeout) {
    SoapOutcome outcome = soap_request(control, "DeletePortMapping",
                                       {
                                           {"NewRemoteHost", ""},
                                           {"NewExternalPort", std::to_string(external_port)},
                                           {"NewProtocol", "UDP"},
                                       },
                                       timeout);
    // 714 says that no such mapping exists, which is the state the caller wants, so deleting a
    // mapping twice succeeds.
    const auto* fault = std::get_if<SoapFault>(&outcome);
    if (std::holds_alternative<SoapOk>(outcome) || (fault && fault->code == 714)) {
        return {};
    }
    return err(soap_fault_error(std::move(outcome)));
}

std::vector<std::string> ssdp_search_texts() {
    std::vector<std::string> texts;
    std::vector<std::string> targets = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1"};
    targets.insert(targets.end(), kWantedServices.begin(), kWantedServices.end());
    // A search names one target in ST, so each target needs its own datagram. MX lets a device
    // delay its answer by up to 2 seconds; a shorter discovery may miss answers. The empty line at
    // the end closes the request.
    for (const auto& target : targets) {
        texts.push_back(
            "M-SEARCH * HTTP/1.1\r\n"
            "HOST: 239.255.255.250:1900\r\n"
            "MAN: \"ssdp:discover\"\r\n"
            "MX: 2\r\n"
            "ST: " +
            target + "\r\n\r\n");
    }
    return texts;
}

// Send errors are dropped: another target or the second search may still get through, and if none
// does, discovery ends at its deadline.
void ssdp_search(const MapSocket& socket, const SocketAddress& ssdp_addr) {
    const platform::SocketEndpoint to = endpoint_of(ssdp_addr);
    for (const auto& text : ssdp_search_texts()) {
        (void)platform::send_datagram(
            socket, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, to);
    }
}

// Works on the text alone: it collects the services, chooses one by preference, then resolves its
// control URL against the base.
Result<UpnpControl> control_from_description(std::string_view location,
                                             std::string_view description) {
    KR_TRY(location_url, parse_http_url(location));
    std::vector<std::pair<std::string, std::string>> services;
    // Each search starts at the end of the service before it; without that the loop would find the
    // first one forever. Type and URL are looked up inside one service's content, so they cannot
    // be paired across services.
    for (auto service = find_element(description, "service"); service;
         service = find_element(description, "service", service->end)) {
        const std::string content = slice(description, *service);
        const auto type = find_element(content, "serviceType");
        const auto control = find_element(content, "controlURL");
        if (type && control) {
            services.emplace_back(xml_unescape(ron::trim_white_space(slice(content, *type))),
                                  xml_unescape(ron::trim_white_space(slice(content, *control))));
        }
    }
    // The wanted types form the outer loop, so a WANIPConnection:2 wins over a WANPPPConnection:1
    // listed before it. `chosen` points into `services`, which must not change from here on.
    const std::pair<std::string, std::string>* chosen = nullptr;
    for (const char* wanted : kWantedServices) {
        for (const auto& service : services) {
            if (equals_ignore_ascii_case(service.first, wanted) && !service.second.empty()) {
                chosen = &service;
                break;
            }
        }
        if (chosen) {
            break;
        }
    }
    if (!chosen) {
        return err("UPnP: no WAN connection service in " + std::string(location));
    }
    // A relative control URL is resolved against URLBase if that is present and not empty, else
    // against the description's own URL. An URLBase that does not parse fails the description,
    // even if the control URL is absolute.
    HttpUrl base = *location_url;
    if (const auto url_base = find_element(description, "URLBase")) {
        const std::string text = std::string(ron::trim_white_space(slice(description, *url_base)));
        if (!text.empty()) {
            KR_TRY(parsed, parse_http_url(xml_unescape(text)));
            base = *parsed;
        }
    }
    const std::string control_url(ron::trim_white_space(chosen->second));
    UpnpControl result;
    if (strip_http_scheme(control_url)) {
        KR_TRY(parsed, parse_http_url(control_url));
        result.host = parsed->host;
        result.port = parsed->port;
        result.path = parsed->path;
    } else if (control_url.starts_with('/')) {
        result.host = base.host;
        result.port = base.port;
        result.path = control_url;
    } else {
        // The query goes first, since a slash in it would be taken for the end of the directory.
        // Then the last path segment is replaced: "/igd/desc.xml?v=a/b" with "ctl/wan" gives
        // "/igd/" and so "/igd/ctl/wan".
        std::string dir = base.path.substr(0, base.path.find('?'));
        const auto last_slash = dir.rfind('/');
        dir = last_slash == std::string::npos ? "/" : dir.substr(0, last_slash + 1);
        result.host = base.host;
        result.port = base.port;
        result.path = dir + control_url;
    }
    // The router's own spelling is kept, as the match ignored case. local_addr stays unset here;
    // discover_upnp_gateway fills it.
    result.service_type = chosen->first;
    return result;
}

Result<UpnpControl> read_device_description(std::string_view location, const Ipv4& gateway,
                                            std::chrono::nanoseconds timeout) {
    KR_TRY(url, parse_http_url(location));
    // Checked before the GET, so that no request leaves for another host, and again on the control
    // point below, because URLBase or an absolute control URL can name a different host than
    // LOCATION did.
    KR_CHECK(require_gateway(url->host, url->port, gateway));
    KR_TRY(response, http_request(*url, "GET", {}, {}, timeout));
    if (response->status != 200) {
        return err("UPnP: device description " + std::string(location) + " returned HTTP " +
                   std::to_string(response->status));
    }
    KR_TRY(control, control_from_description(location, response->body));
    KR_CHECK(require_gateway(control->host, control->port, gateway));
    return control;
}

Result<UpnpControl> discover_upnp_gateway(const SocketAddress& ssdp_addr,
                                          std::chrono::nanoseconds timeout) {
    std::optional<UpnpControl> found;
    {
        KR_TRY(socket, open_udp4());
        // First bytes 224 to 239 are IPv4 multicast. A TTL of 2 lets the search cross one router
        // at most; a unicast address keeps the system's default.
        if (ssdp_addr.is_v4() && ssdp_addr.ip[0] >= 224 && ssdp_addr.ip[0] <= 239) {
            (void)platform::set_multicast_ttl(*socket, 2);
        }
        const auto start = PortMapClock::now();
        const auto deadline = start + timeout;
        const auto second_due = start + timeout / 2;
        bool searched_again = false;
        std::vector<std::string> seen;
        std::optional<std::string> last_error;
        ssdp_search(*socket, ssdp_addr);
        while (!found) {
            const auto now = PortMapClock::now();
            if (now >= deadline) {
                // The reason the latest answer was turned down tells more than a bare time-out, so
                // it is preferred when there is one.
                return err(last_error ? std::move(*last_error) : port_map_timed_out());
            }
            if (!searched_again && now >= second_due) {
                ssdp_search(*socket, ssdp_addr);
                searched_again = true;
            }
            // Until the second search is sent, a wait ends at half time, or the receive could
            // sleep past it: with a timeout of 4 s and 1.5 s gone, it waits 0.5 s. The floor of 1
            // ms keeps the value from rounding to zero, which sockets take as no time-out.
            const auto limit = searched_again ? deadline : second_due;
            if (auto set = set_read_timeout(
                    *socket,
                    std::max<std::chrono::nanoseconds>(limit - now, std::chrono::milliseconds(1)));
                !set) {
                return err(std::move(set).error());
            }
            std::uint8_t buffer[kSsdpBuffer];
            const auto got = platform::receive_datagram(*socket, buffer);
            if (!got) {
                // A time-out, a signal, or a refusal or reset (an ICMP answer
                // to an earlier search): the wait goes on to the deadline.
                if (got.error().kind != platform::SocketFailure::Other) {
                    continue;
                }
                return err(from_socket_error(got.error()));
            }
            const std::string text =
                to_valid_utf8(std::span<const std::uint8_t>(buffer, got->size));
            const auto location = find_header(text, "location");
            if (!location) {
                continue;
            }
            if (std::find(seen.begin(), seen.end(), *location) != seen.end()) {
                continue;
            }
            // One router may answer several targets and both searches with the same LOCATION. It
            // is remembered before it is tried, so a failed one is not fetched again.
            seen.push_back(*location);
            if (!got->source) {
                continue;
            }
            const SocketAddress source = address_of(*got->source);
            if (!source.is_v4()) {
                continue;
            }
            // The gateway is the address the datagram came from, not one the answer names;
            // LOCATION is then held to it.
            const Ipv4 gateway{source.ip[0], source.ip[1], source.ip[2], source.ip[3]};
            if (!is_private_address(source)) {
                last_error =
                    "UPnP: answer from " + ipv4_dotted(gateway) + ", which is no private address";
                continue;
            }
            // A failure here does not end the search, as another device may still answer. The read
            // has the whole timeout to itself, so one begun shortly before the deadline can end
            // after it.
            auto control = read_device_description(*location, gateway, timeout);
            if (control) {
                found = std::move(control).value();
            } else {
                last_error = std::move(control).error();
            }
        }
    }
    KR_TRY(router, resolve_ipv4(found->host, found->port));
    KR_TRY(local, local_ipv4_toward(*router));
    found->local_addr = *local;
    return std::move(*found);
}

}  // namespace kr::net
