#pragma once

// One pixel of a read-back RGBA8 image (rows of `width` pixels, four bytes
// each, no padding), as integers so that tests can compare and print it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kr::test {

struct RgbaPixel {
    int r, g, b, a;
    bool operator==(const RgbaPixel&) const = default;
};

inline RgbaPixel rgba_pixel_at(std::span<const std::uint8_t> pixels, std::uint32_t width,
                               std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

}  // namespace kr::test
