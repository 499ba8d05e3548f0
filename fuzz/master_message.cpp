// Feeds arbitrary bytes to the master message decoder. Whatever decodes must
// pass the routing test, re-encode within the datagram limit and decode again
// to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_require.h"
#include "net/master_message.h"
#include "net/packet.h"

namespace {

using kr::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the end shows up under the sanitizers.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const bool routed = kr::net::is_master_datagram(bytes);
    const auto message = kr::net::decode_master_message(bytes);
    if (!message) {
        return 0;
    }
    require(routed);
    const std::vector<std::uint8_t> encoded = kr::net::encode_net_message(*message);
    require(encoded.size() <= kr::net::kMaxDatagram);
    require(kr::net::is_master_datagram(encoded));
    const auto again = kr::net::decode_master_message(encoded);
    require(again.ok() && *again == *message);
    return 0;
}
