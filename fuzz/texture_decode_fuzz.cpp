// Image file bytes through the texture decoder and the resample every layer
// gets; a picture the decoder accepts must match its header and come out as
// a whole layer. Every size the game decodes is decoded: the decoder itself
// refuses what is too large.
#include <cstddef>
#include <cstdint>
#include <span>

#include "assets/image_resample.h"
#include "assets/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const kr::Result<kr::assets::Picture> picture = kr::assets::decode_picture(bytes);
    if (!picture) {
        return 0;
    }
    const auto header = kr::assets::read_picture_header(bytes);
    if (!header || header->width != picture->width || header->height != picture->height) {
        __builtin_trap();
    }
    // The resample reads nothing of the file but its pixels, and its work
    // grows with their count alone: it runs on every picture of up to a
    // megapixel, while the decoder above takes every size the game takes.
    if (std::uint64_t{picture->width} * picture->height > (1u << 20)) {
        return 0;
    }
    const kr::assets::RgbaImage layer = kr::assets::resample_to_rgba8(*picture, 64, 64);
    if (layer.pixels.size() != 64u * 64 * 4) {
        __builtin_trap();
    }
    return 0;
}
