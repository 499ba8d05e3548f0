#include "assets/picture_convert.h"

#include <cstdint>
#include <vector>

namespace kr::assets {

namespace {

const std::vector<std::uint8_t>* bytes_of(const Picture& picture) {
    return std::get_if<std::vector<std::uint8_t>>(&picture.samples);
}

}  // namespace

bool has_alpha(PixelLayout layout) {
    return layout == PixelLayout::grey_alpha || layout == PixelLayout::rgba;
}

// A resample to the picture's own size weighs every source pixel alone with
// exactly 1, so it is the one conversion of layouts and sample types; only
// the common 8-bit RGBA and RGB forms skip it.
RgbaImage to_rgba8(const Picture& picture) {
    if (picture.width == 0 || picture.height == 0) {
        return RgbaImage{picture.width, picture.height, {}};
    }
    if (picture.layout == PixelLayout::rgba) {
        if (const auto* bytes = bytes_of(picture)) {
            return RgbaImage{picture.width, picture.height, *bytes};
        }
    }
    return resample_to_rgba8(picture, picture.width, picture.height);
}

Rgb8OrRgba8 to_rgb8_or_rgba8(const Picture& picture) {
    if (has_alpha(picture.layout)) {
        return to_rgba8(picture);
    }
    if (picture.width == 0 || picture.height == 0) {
        return RgbImage{picture.width, picture.height, {}};
    }
    if (picture.layout == PixelLayout::rgb) {
        if (const auto* bytes = bytes_of(picture)) {
            return RgbImage{picture.width, picture.height, *bytes};
        }
    }
    return resample_to_rgb8(picture, picture.width, picture.height);
}

}  // namespace kr::assets
