// Feeds arbitrary bytes to the gameplay message and command decoders. The
// first byte picks the side: even, a stream of GameMessage values read on one
// connection's receive table until the first error; odd, one ClientCommand.
// Whatever decodes must re-encode and decode again to the same values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_require.h"
#include "gameplay/message_coding.h"

namespace {

using kr::fuzz::require;
namespace gp = kr::gameplay;
namespace net = kr::net;
namespace platform = kr::platform;

void check_messages(const std::vector<std::uint8_t>& bytes) {
    platform::BitReader reader(bytes);
    net::TextTable receive_table;
    std::vector<gp::GameMessage> messages;
    while (reader.bits_available() >= 8) {
        auto message = gp::decode_server_message(reader, receive_table);
        if (!message) {
            break;
        }
        messages.push_back(std::move(*message));
    }

    platform::BitWriter writer;
    net::TextTable send_table;
    for (const gp::GameMessage& message : messages) {
        gp::encode_server_message(writer, send_table, message);
    }
    // A repeated new entry on the wire becomes one entry on re-encoding.
    require(send_table.index.size() <= receive_table.texts.size());
    const std::vector<std::uint8_t> encoded = writer.finish_bits();

    platform::BitReader again(encoded);
    net::TextTable again_table;
    for (const gp::GameMessage& message : messages) {
        const auto back = gp::decode_server_message(again, again_table);
        require(back.ok() && *back == message);
    }
    require(again.bits_available() == 0);
}

void check_command(const std::vector<std::uint8_t>& bytes) {
    platform::BitReader reader(bytes);
    const auto command = gp::decode_client_command(reader);
    if (!command) {
        return;
    }
    platform::BitWriter writer;
    gp::encode_client_command(writer, *command);
    const std::vector<std::uint8_t> encoded = writer.finish_bits();
    platform::BitReader again(encoded);
    const auto back = gp::decode_client_command(again);
    require(back.ok() && *back == *command && again.bits_available() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // An exact-size copy, so a read past the end shows up under the sanitizers.
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        check_messages(bytes);
    } else {
        check_command(bytes);
    }
    return 0;
}
