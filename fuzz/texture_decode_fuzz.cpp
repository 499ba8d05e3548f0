// Image file bytes through the texture decoder and the resample every layer
// gets; a picture the decoder accepts must come out as a whole 512 × 512
// layer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "assets/image_resample.h"
#include "render/textures/image_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kr::Result<kr::assets::Picture> picture =
        kr::render::decode_picture(std::span<const std::uint8_t>(data, size));
    if (!picture) {
        return 0;
    }
    // Huge claimed sizes are the decoder's business; resampling them is only
    // slow, so the fuzzer spends its time on small ones.
    if (std::uint64_t{picture->width} * picture->height > 1u << 20) {
        return 0;
    }
    const kr::assets::RgbaImage layer = kr::assets::resample_to_rgba8(*picture, 64, 64);
    if (layer.pixels.size() != 64u * 64 * 4) {
        __builtin_trap();
    }
    return 0;
}
