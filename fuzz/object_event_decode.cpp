// Feeds arbitrary bytes to the object event decoder, as a client reads the
// body of a server's event message. Whatever decodes must write bits that
// decode to the same event and write the same bits again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_require.h"
#include "game/object_events.h"
#include "platform/bits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the end shows up under the sanitizers.
    const std::vector<std::uint8_t> bytes(data, data + size);
    kr::platform::BitReader reader(bytes);
    const auto event = kr::game::decode_object_event(reader);
    if (!event) {
        return 0;
    }
    kr::fuzz::require(reader.position() <= static_cast<std::uint64_t>(size) * 8);
    kr::platform::BitWriter writer;
    kr::game::encode_object_event(*event, writer);
    const std::vector<std::uint8_t> encoded = writer.finish_bits();
    kr::platform::BitReader again(encoded);
    const auto back = kr::game::decode_object_event(again);
    kr::fuzz::require(back.ok() && *back == *event);
    kr::platform::BitWriter rewriter;
    kr::game::encode_object_event(*back, rewriter);
    const std::vector<std::uint8_t> reencoded = rewriter.finish_bits();
    kr::fuzz::require(reencoded == encoded);
    return 0;
}
