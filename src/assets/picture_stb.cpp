// BMP and GIF through stb_image, the formats libjpeg and libpng do not read.
// stb trusts what it allocates to be written before it is read, which a
// broken file can break: every block it gets is zeroed, so such a read sees
// zeros rather than another picture's pixels, and the header is checked
// before the pixels are allocated.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/picture_formats.h"

namespace {

void* stb_zeroed_malloc(std::size_t size) {
    return std::calloc(1, size == 0 ? 1 : size);
}

void* stb_zeroed_realloc(void* block, std::size_t old_size, std::size_t new_size) {
    void* grown = std::realloc(block, new_size == 0 ? 1 : new_size);
    if (grown != nullptr && new_size > old_size) {
        std::memset(static_cast<char*>(grown) + old_size, 0, new_size - old_size);
    }
    return grown;
}

}  // namespace

// stb_image's functions stay private to this file, so no other library that
// carries its own copy can clash with ours.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MALLOC(size) stb_zeroed_malloc(size)
#define STBI_REALLOC_SIZED(block, old_size, new_size) stb_zeroed_realloc(block, old_size, new_size)
#define STBI_FREE(block) std::free(block)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kr::assets::picture_formats {

Result<Picture> read_stb(std::span<const std::uint8_t> bytes, ReadStep step, PictureHeader& header,
                         SampleForm form) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return err("image file too large");
    }
    // The decode reads the same header again: what this refuses, the decode
    // would refuse too, with the same reason.
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels) == 0) {
        return err(std::string(stbi_failure_reason()));
    }
    header = {static_cast<std::uint32_t>(std::max(width, 0)),
              static_cast<std::uint32_t>(std::max(height, 0)), channels};
    if (step == ReadStep::header) {
        return Picture{};
    }
    if (auto refused = size_refusal(header.width, header.height)) {
        return err(std::move(*refused));
    }
    stbi_uc* data =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels, form == SampleForm::as_stored ? 0 : 4);
    if (data == nullptr) {
        return err(std::string(stbi_failure_reason()));
    }
    if (width <= 0 || height <= 0) {
        // A BMP header may claim no rows at all; that is no picture either.
        stbi_image_free(data);
        return err("the image has no pixels");
    }
    // As stored, the channels stb_image reports of the file (a GIF is always
    // RGBA, a BMP RGB or RGBA), each 8 bits.
    const int kept = form == SampleForm::as_stored ? std::clamp(channels, 1, 4) : 4;
    Picture picture;
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    picture.layout = layout_with_channels(kept);
    picture.samples = std::vector<std::uint8_t>(
        data, data + std::size_t{picture.width} * picture.height * static_cast<std::size_t>(kept));
    stbi_image_free(data);
    return picture;
}

}  // namespace kr::assets::picture_formats
