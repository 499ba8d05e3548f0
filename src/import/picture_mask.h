#pragma once

#include <optional>
#include <string>

#include "assets/image_resample.h"

// A picture of the earlier game whose transparency lies in a separate grey
// picture, the mask, joined into one RGBA picture.
namespace kr::import {

struct MaskedPicture {
    assets::RgbaImage image;
    // Set when the mask was left out because its size differs from the
    // picture's; names both sizes. The caller prefixes the file.
    std::optional<std::string> warning;
};

// The picture as 8-bit RGBA (alpha 255 where it has none) with each pixel's
// alpha the mask's grey at the same place: a coloured mask gives its
// luminance (0.2126 R + 0.7152 G + 0.0722 B), the mask's own alpha is not
// read. A mask of another size is not used: the picture keeps its alpha and
// the warning says so.
MaskedPicture merge_alpha(const assets::Picture& picture, const assets::Picture& mask);

}  // namespace kr::import
