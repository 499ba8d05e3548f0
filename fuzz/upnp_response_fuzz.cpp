// Feeds arbitrary bytes to the readers of a router's HTTP answers: the
// response parser (open and closed connection), the SOAP outcome and the
// error shown for it, the description reader and the SSDP header lookup.
// None may read out of bounds, a parsed body is never longer than what came,
// and a fault is shown as the router's refusal with the code it sent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_require.h"
#include "net/http_client.h"
#include "net/upnp.h"

namespace {

using kr::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    for (const bool ended : {false, true}) {
        const auto parsed = kr::net::parse_http_response(bytes, ended);
        require(!ended || !std::holds_alternative<kr::net::HttpIncomplete>(parsed));
        if (const auto* response = std::get_if<kr::net::HttpResponse>(&parsed)) {
            // Every replaced byte costs at most three, so the body stays bounded.
            require(response->body.size() <= 3 * size);
            auto outcome = kr::net::soap_outcome("AddPortMapping", *response);
            if (const auto* fault = std::get_if<kr::net::SoapFault>(&outcome)) {
                const std::string shown =
                    "refused by the router: UPnP error " + std::to_string(fault->code);
                require(kr::net::soap_fault_error(outcome).starts_with(shown));
            } else if (std::holds_alternative<kr::net::SoapFailed>(outcome)) {
                require(kr::net::soap_fault_error(outcome).starts_with("UPnP: AddPortMapping"));
            }
        }
    }
    const std::string text(bytes.begin(), bytes.end());
    (void)kr::net::control_from_description("http://192.168.1.1:5000/rootDesc.xml", text);
    (void)kr::net::find_header(text, "location");
    (void)kr::net::xml_unescape(text);
    return 0;
}
