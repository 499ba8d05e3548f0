// Feeds arbitrary bytes to the object event decoder, as a client reads the
// body of a server's event message. Whatever decodes must write bits that
// decode to an event that writes the same bits again: the first write may
// hold a value another peer sent to the writer's own range (a normal of
// -128/127, a speed past 255), the second changes nothing.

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
    kr::fuzz::require(back.ok());
    kr::platform::BitWriter rewriter;
    kr::game::encode_object_event(*back, rewriter);
    const std::vector<std::uint8_t> reencoded = rewriter.finish_bits();
    kr::fuzz::require(reencoded == encoded);
    return 0;
}
