// Feeds arbitrary bytes to the session message decoder, as a server reads a
// player's reliable messages and a client reads the server's (one receive
// table for the whole input). Whatever decodes must re-encode and decode
// again to the same value.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/session/session_message.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the end shows up under the sanitizers.
    const std::vector<std::uint8_t> bytes(data, data + size);
    kr::net::TextTable receive_table;
    const auto message = kr::engine::decode_session_message(bytes, receive_table);
    if (!message) {
        return 0;
    }
    kr::net::TextTable send_table;
    const auto encoded = kr::engine::encode_session_message(*message, send_table);
    kr::net::TextTable again_table;
    const auto back = kr::engine::decode_session_message(encoded, again_table);
    kr::fuzz::require(back.ok() && *back == *message);
    return 0;
}
