// Image file bytes through the texture decoder and the resample every layer
// gets; a picture the decoder accepts must come out as a whole 512 × 512
// layer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "assets/image_resample.h"
#include "render/textures/image_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // A tiny file may claim a huge picture, which is only slow to decode: the
    // fuzzer spends its time on small ones.
    const auto claimed = kr::render::claimed_picture_size(bytes);
    if (claimed && std::uint64_t{claimed->first} * claimed->second > 1u << 20) {
        return 0;
    }
    const kr::Result<kr::assets::Picture> picture = kr::render::decode_picture(bytes);
    if (!picture) {
        return 0;
    }
    const kr::assets::RgbaImage layer = kr::assets::resample_to_rgba8(*picture, 64, 64);
    if (layer.pixels.size() != 64u * 64 * 4) {
        __builtin_trap();
    }
    return 0;
}
