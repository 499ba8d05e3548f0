#pragma once

#include <variant>

#include "assets/image_resample.h"

// Decoded pictures, in the file's own layout and sample type, brought to the
// 8-bit layouts the pictures written are in. Samples are scaled as the
// resampler scales them (a 16-bit v to v × 255 / 65535, a float v clamped to
// 0..1 and × 255, each rounded halves away from zero); grey is copied to R, G
// and B.
namespace kr::assets {

// 8-bit RGB for a layout without alpha, 8-bit RGBA for one with it.
using Rgb8OrRgba8 = std::variant<RgbImage, RgbaImage>;

// The picture as 8-bit RGBA; a layout without alpha gets 255.
RgbaImage to_rgba8(const Picture& picture);

// Grey and RGB, of any sample type, become 8-bit RGB; grey with alpha and
// RGBA become 8-bit RGBA.
Rgb8OrRgba8 to_rgb8_or_rgba8(const Picture& picture);

// Whether the layout carries an alpha sample.
bool has_alpha(PixelLayout layout);

}  // namespace kr::assets
