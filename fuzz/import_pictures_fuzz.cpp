// Arbitrary bytes as a picture of the earlier game's installation, recoloured
// and made into a normal map as the import does (the recolouring's hue,
// floor, factor and spreading drawn from the input's length, so that every
// seed stays a whole picture). The recoloured picture keeps its size and,
// unspread, each pixel's alpha; the normal map is 512 pixels square, or
// none for a picture below 17 pixels a side.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "assets/normal_map.h"
#include "assets/picture_convert.h"
#include "assets/picture_file.h"
#include "fuzz_require.h"
#include "import/recolour.h"

namespace {

using kr::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view kExtensions[] = {"", ".png", ".jpg", ".bmp", ".gif"};
    const auto picture = kr::assets::decode_stored_picture(
        std::span<const std::uint8_t>(data, size), kExtensions[size % std::size(kExtensions)]);
    // The work grows with the pixels alone: up to a megapixel.
    if (!picture || std::uint64_t{picture->width} * picture->height > (1u << 20)) {
        return 0;
    }
    kr::import::RecolourParams params;
    params.hue = static_cast<float>(size % 720) - 180.0f;
    params.min_saturation = static_cast<float>(size % 11) / 10.0f;
    params.value = static_cast<float>(size % 7) / 2.0f;
    const bool spread = size % 3 == 0;
    params.thicken = spread ? static_cast<std::uint32_t>(size % 9) : 0;
    params.at_width = spread ? static_cast<std::uint32_t>(size % 97) : 0;

    const kr::assets::RgbaImage plain = kr::assets::to_rgba8(*picture);
    const kr::assets::RgbaImage recoloured = kr::import::recolour_image(*picture, params);
    require(recoloured.width == picture->width && recoloured.height == picture->height &&
            recoloured.pixels.size() == plain.pixels.size());
    if (params.thicken == 0 || params.at_width == 0) {
        for (std::size_t i = 3; i < plain.pixels.size(); i += 4) {
            require(recoloured.pixels[i] == plain.pixels[i]);
        }
    }

    const auto normals = kr::assets::make_normal_map(*picture);
    const bool small = picture->width < kr::assets::kNormalMapMinInputSize ||
                       picture->height < kr::assets::kNormalMapMinInputSize;
    require(normals.has_value() != small);
    if (normals) {
        require(normals->width == kr::assets::kNormalMapSize &&
                normals->height == kr::assets::kNormalMapSize &&
                normals->pixels.size() == kr::assets::kNormalMapCells * 3);
    }
    return 0;
}
