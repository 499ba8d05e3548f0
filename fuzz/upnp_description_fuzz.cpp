// Arbitrary bytes as the body of a router's device description, served over
// loopback HTTP and read as the game reads it after a search: the control
// point must be the one the text names, and it must lead back to the
// gateway that served the text, or the read is refused with a one-line
// reason. Names that would need a name lookup are kept to the text reader,
// so a run never waits on the system's resolver.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "../tests/support/fake_router.h"
#include "fuzz_require.h"
#include "net/port_map_socket.h"
#include "net/upnp.h"
#include "platform/utf8.h"

namespace {

using kr::fuzz::require;

constexpr kr::net::Ipv4 kGateway{127, 0, 0, 1};

// The body the server answers with, set before each request.
std::mutex served_mutex;
std::string served;

kr::test::FakeHttpServer& router() {
    static kr::test::FakeHttpServer server([](const std::string&) {
        const std::lock_guard<std::mutex> guard(served_mutex);
        return kr::test::http_ok(served);
    });
    return server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::string location =
        "http://127.0.0.1:" + std::to_string(router().port()) + "/rootDesc.xml";
    const auto named = kr::net::control_from_description(location, kr::to_valid_utf8(body));
    if (named) {
        require(!named->service_type.empty() && !named->path.empty());
        if (!kr::net::read_ipv4(named->host)) {
            return 0;
        }
    }
    {
        const std::lock_guard<std::mutex> guard(served_mutex);
        served = body;
    }
    const auto read = kr::net::read_device_description(location, kGateway, std::chrono::seconds(5));
    if (!named) {
        require(!read && read.error() == named.error());
    } else if (*kr::net::read_ipv4(named->host) == kGateway) {
        require(read && *read == *named);
    } else {
        require(!read && read.error().find('\n') == std::string::npos);
    }
    return 0;
}
