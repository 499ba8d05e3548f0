#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/image_resample.h"

namespace kr::assets {

// Every normal map has this side, whatever the picture it comes from; the
// working grids are this size too, row-major with row 0 at the top.
inline constexpr std::uint32_t kNormalMapSize = 512;
inline constexpr std::size_t kNormalMapCells = std::size_t{kNormalMapSize} * kNormalMapSize;

// Pictures narrower or lower than this give no normal map: there is too
// little in them to tell a slope from noise.
inline constexpr std::uint32_t kNormalMapMinInputSize = 17;

// The normal map of a texture whose brightness is read as height, as an
// 8-bit RGB picture of 512 × 512 pixels; none when the picture is below
// 17 pixels in width or height. The picture is treated as a tile: slopes
// wrap around all four borders. The float steps are fixed one by one, so the
// result is the same to the bit on every machine with IEEE floats.
std::optional<RgbImage> make_normal_map(const Picture& picture);

// A separable box blur of a 512 × 512 grid with wrapped borders: each row is
// averaged over the 2r + 1 cells around every cell, then each column of that.
// The sums run from the lowest index up and are divided by 2r + 1 (not
// multiplied by its reciprocal). `values` must hold 512 × 512 cells and the
// radius must not be negative; anything else panics.
std::vector<float> box_blur_wrapped(std::span<const float> values, int radius);

}  // namespace kr::assets
