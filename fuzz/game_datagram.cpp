// Feeds arbitrary bytes to the game datagram decoder and, for Data, to the
// payload decoder. Whatever decodes must re-encode within the datagram limit
// and decode again to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_require.h"
#include "net/packet.h"

namespace {

using kr::fuzz::require;

// Invalid UTF-8 comes back with replacement characters, which can take a
// reason past the short-text limit; the encoder then cuts it. Only the cut
// part must survive.
void require_same_reason(const std::string& first, const std::string& again) {
    if (first.size() <= kr::net::kMaxShortText) {
        require(again == first);
    } else {
        require(again.size() <= kr::net::kMaxShortText &&
                first.compare(0, again.size(), again) == 0);
    }
}

void check_payload(const std::vector<std::uint8_t>& bytes) {
    const auto payload = kr::net::decode_data_payload(bytes);
    if (!payload) {
        return;
    }
    const std::vector<std::uint8_t> encoded = kr::net::encode_data_payload(*payload);
    require(encoded.size() <= bytes.size());
    const auto again = kr::net::decode_data_payload(encoded);
    require(again.ok() && *again == *payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the end shows up under the sanitizers.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto packet = kr::net::decode_game_packet(bytes);
    if (!packet) {
        return 0;
    }
    const std::vector<std::uint8_t> encoded = kr::net::encode_game_packet(*packet);
    require(encoded.size() <= kr::net::kMaxDatagram);
    const auto again = kr::net::decode_game_packet(encoded);
    require(again.ok() && again->index() == packet->index());

    if (const auto* reject = std::get_if<kr::net::Reject>(&*packet)) {
        const auto& back = std::get<kr::net::Reject>(*again);
        require(back.client_nonce == reject->client_nonce);
        require_same_reason(reject->reason, back.reason);
    } else if (const auto* close = std::get_if<kr::net::Close>(&*packet)) {
        const auto& back = std::get<kr::net::Close>(*again);
        require(back.header == close->header);
        require_same_reason(close->reason, back.reason);
    } else {
        require(*again == *packet);
    }

    if (const auto* d = std::get_if<kr::net::Data>(&*packet)) {
        check_payload(d->payload);
    }
    return 0;
}
