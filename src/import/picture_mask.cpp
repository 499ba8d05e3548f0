/*
 * Replaces a picture's alpha with the brightness of a mask of the same size; if the sizes differ,
 * the picture comes back with a warning and the alpha to_rgba8 gave it.
 */
#include "import/picture_mask.h"

#include <cstddef>
#include <cstdint>

#include "assets/picture_convert.h"

namespace kr::import {

namespace {

std::string size_text(const assets::Picture& picture) {
    return std::to_string(picture.width) + " x " + std::to_string(picture.height);
}

}  // namespace

MaskedPicture merge_alpha(const assets::Picture& picture, const assets::Picture& mask) {
    MaskedPicture out{assets::to_rgba8(picture), std::nullopt};
    if (mask.width != picture.width || mask.height != picture.height) {
        out.warning = "the mask is " + size_text(mask) + " pixels, the picture " +
                      size_text(picture) + ": imported without the mask's transparency";
        return out;
    }
    const assets::RgbaImage grey = assets::to_rgba8(mask);
    for (std::size_t i = 0; i + 3 < out.image.pixels.size(); i += 4) {
        // The weights add up to 10000, so a grey pixel keeps its value, and 5000 rounds to
        // nearest: pure red 255 gives 547130 / 10000 = 54.
        const std::uint32_t luma =
            2126u * grey.pixels[i] + 7152u * grey.pixels[i + 1] + 722u * grey.pixels[i + 2];
        out.image.pixels[i + 3] = static_cast<std::uint8_t>((luma + 5000u) / 10000u);
    }
    return out;
}

}  // namespace kr::import
