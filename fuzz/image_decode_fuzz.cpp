// A picture of the earlier game's installation as the import reads it: the
// bytes decoded in the file's own layout (the format by the signature, else
// by an extension the input's length picks, so that every seed stays whole),
// then brought to the 8-bit layout the import writes and joined with a mask of
// its own size. What decodes must hold exactly the samples its size and layout
// need.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "assets/picture_convert.h"
#include "assets/picture_file.h"
#include "import/picture_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view kExtensions[] = {"", ".png", ".JPG", ".jpeg", ".bmp", ".gif"};
    const std::string_view extension = kExtensions[size % std::size(kExtensions)];
    const std::span<const std::uint8_t> bytes(data, size);
    const kr::Result<kr::assets::Picture> picture =
        kr::assets::decode_stored_picture(bytes, extension);
    if (!picture) {
        return 0;
    }
    const std::uint64_t pixels = std::uint64_t{picture->width} * picture->height;
    const std::size_t samples =
        std::visit([](const auto& s) { return s.size(); }, picture->samples);
    if (pixels == 0 || samples != pixels * static_cast<std::uint64_t>(
                                               kr::assets::channel_count(picture->layout))) {
        __builtin_trap();
    }
    // The conversions' work grows with the pixels alone: up to a megapixel.
    if (pixels > (1u << 20)) {
        return 0;
    }
    const kr::assets::Rgb8OrRgba8 converted = kr::assets::to_rgb8_or_rgba8(*picture);
    const std::size_t bytes_per_pixel =
        std::holds_alternative<kr::assets::RgbImage>(converted) ? 3 : 4;
    const std::size_t converted_size =
        std::visit([](const auto& image) { return image.pixels.size(); }, converted);
    if (converted_size != pixels * bytes_per_pixel ||
        (bytes_per_pixel == 4) != kr::assets::has_alpha(picture->layout)) {
        __builtin_trap();
    }
    const kr::import::MaskedPicture masked = kr::import::merge_alpha(*picture, *picture);
    if (masked.warning || masked.image.pixels.size() != pixels * 4) {
        __builtin_trap();
    }
    return 0;
}
