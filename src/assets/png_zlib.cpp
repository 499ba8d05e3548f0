#include "assets/png_zlib.h"

#include <cstdlib>

#include <zlib.h>

namespace {

// zlib's deflate at its fastest level, in the encoder's calling form: the
// result is malloc'd, and the encoder frees it.
unsigned char* zlib_deflate(unsigned char* data, int length, int* out_length, int /*quality*/) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (out == nullptr) {
        return nullptr;
    }
    if (compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_SPEED) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *out_length = static_cast<int>(size);
    return out;
}

}  // namespace

// A second private copy of the encoder, built around zlib; the first (in
// picture_encode.cpp) keeps the encoder's own deflate, whose bytes the
// content generators' committed files are.
#define STBIW_ZLIB_COMPRESS zlib_deflate
#include "assets/stb_write_private.h"

namespace kr::assets {

std::optional<std::vector<std::uint8_t>> encode_png_zlib(std::span<const std::uint8_t> pixels,
                                                         int width, int height, int channels) {
    int length = 0;
    unsigned char* png =
        stbi_write_png_to_mem(pixels.data(), width * channels, width, height, channels, &length);
    if (png == nullptr) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(png, png + length);
    std::free(png);
    return out;
}

}  // namespace kr::assets
