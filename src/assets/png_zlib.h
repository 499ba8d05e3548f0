#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The PNG encoder with zlib's deflate in place of the encoder's own: the same
// rows and filters, compressed faster and smaller. Private to the picture
// encoder, which checks the sizes before calling it.
namespace kr::assets {

// None when the encoder or zlib fails.
std::optional<std::vector<std::uint8_t>> encode_png_zlib(std::span<const std::uint8_t> pixels,
                                                         int width, int height, int channels);

}  // namespace kr::assets
