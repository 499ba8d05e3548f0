// Feeds arbitrary bytes to the session message decoder, as a server reads a
// player's reliable messages and a client reads the server's (one receive
// table for the whole input). Whatever decodes must re-encode to bytes that
// decode to a value which encodes to the same bytes again: the first encode
// may hold a value another peer sent to the writer's own range (an object
// event's lowest normal, a speed past 255), the second changes nothing.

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
    kr::fuzz::require(back.ok());
    kr::net::TextTable resend_table;
    const auto reencoded = kr::engine::encode_session_message(*back, resend_table);
    kr::fuzz::require(reencoded == encoded);
    return 0;
}
