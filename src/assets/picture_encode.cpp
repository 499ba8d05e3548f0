/*
 * Packs rows of 8-bit samples into PNG files held in memory. encode_png strips the alpha from RGBA
 * rows and passes the tight RGB buffer to encode_png_pixels, which checks the size against the
 * byte count and then runs either the zlib route or stb's writer, whose output append_bytes
 * collects.
 */
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "assets/picture_file.h"
#include "assets/png_zlib.h"

// The encoder's functions stay private to this file (see the header).
#include "assets/stb_write_private.h"

namespace kr::assets {

namespace {

// The context is the result vector; appending keeps the earlier bytes if stb calls this more than
// once.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png_pixels(std::span<const std::uint8_t> pixels,
                                                    std::uint32_t width, std::uint32_t height,
                                                    int channels, PngDeflate deflate) {
    const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    // Channels are bounded to 4 first, so count × channels cannot overflow once count is at most a
    // quarter of the 64-bit range. The width limit keeps the int row stride in range: 536870911 ×
    // 4 is 2147483644.
    if (channels < 1 || channels > 4 || count > std::numeric_limits<std::uint64_t>::max() / 4 ||
        pixels.size() != count * static_cast<std::uint64_t>(channels) ||
        width > static_cast<std::uint32_t>(std::numeric_limits<int>::max() / 4) ||
        height > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        return err("bad frame size");
    }
    if (deflate == PngDeflate::Zlib) {
        auto png =
            encode_png_zlib(pixels, static_cast<int>(width), static_cast<int>(height), channels);
        if (!png) {
            return err("the PNG encoder refused the frame");
        }
        return std::move(*png);
    }
    std::vector<std::uint8_t> png;
    if (stbi_write_png_to_func(append_bytes, &png, static_cast<int>(width),
                               static_cast<int>(height), channels, pixels.data(),
                               static_cast<int>(width) * channels) == 0) {
        return err("the PNG encoder refused the frame");
    }
    return png;
}

Result<std::vector<std::uint8_t>> encode_png(std::span<const std::uint8_t> rgba,
                                             std::uint32_t width, std::uint32_t height) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    // Whole pixels are compared and surplus bytes ignored: for 2 × 2, 15 bytes hold 3 pixels and
    // are refused, 19 hold 4 and pass.
    if (pixels > std::numeric_limits<std::uint64_t>::max() / 4 || rgba.size() / 4 < pixels) {
        return err("bad frame size");
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pixels) * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgb[i * 3] = rgba[i * 4];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    return encode_png_pixels(rgb, width, height, 3);
}

}  // namespace kr::assets
