#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kr::render {

// A shared, immutable RGBA8 buffer: 4 bytes a pixel, rows top to bottom. Every
// holder (the caches, mesh sets, texture-array builders) keeps its own
// reference; the bytes go with the last one.
using SharedPixels = std::shared_ptr<const std::vector<std::uint8_t>>;

inline SharedPixels share_pixels(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Every colour layer of the texture registry has this edge, whatever the size
// of its picture, so that layers of any source share one texture array.
inline constexpr std::uint32_t kLayerSize = 512;
inline constexpr std::size_t kLayerBytes = std::size_t{kLayerSize} * kLayerSize * 4;

}  // namespace kr::render
