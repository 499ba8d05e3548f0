#include "render/textures/image_source.h"

#include <climits>
#include <string>

#include "platform/ascii.h"
#include "platform/file_read.h"

// stb_image's functions stay private to this file, so no other library that
// carries its own copy can clash with ours.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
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

namespace kr::render {

namespace {

bool has_decodable_extension(const std::filesystem::path& path) {
    const std::string ext = to_ascii_lower(path.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".bmp";
}

// stb_image 2.27 writes past its Huffman tables when a JPEG's table declares
// more than 256 codes (fixed in later versions). Every table stb can read
// starts at a 0xFF 0xC4 pair, so every such pair is checked: in the coded
// image data a 0xFF is never followed by 0xC4, and a real table never holds
// more codes than that.
bool jpeg_tables_fit(std::span<const std::uint8_t> bytes) {
    // A JPEG starts with 0xFF, any number of fill bytes 0xFF, then 0xD8.
    std::size_t start = 0;
    while (start < bytes.size() && bytes[start] == 0xFF) {
        ++start;
    }
    if (start == 0 || start >= bytes.size() || bytes[start] != 0xD8) {
        return true;
    }
    auto at = [&](std::size_t i) -> unsigned { return i < bytes.size() ? bytes[i] : 0; };
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF || bytes[i + 1] != 0xC4) {
            continue;
        }
        // The segment's length counts itself; each table is a class byte,
        // 16 code counts and the codes.
        long left = static_cast<long>((at(i + 2) << 8) | at(i + 3)) - 2;
        std::size_t table = i + 4;
        while (left > 0) {
            unsigned codes = 0;
            for (std::size_t k = 1; k <= 16; ++k) {
                codes += at(table + k);
            }
            if (codes > 256) {
                return false;
            }
            table += 17 + codes;
            left -= 17 + static_cast<long>(codes);
        }
    }
    return true;
}

}  // namespace

Result<assets::Picture> decode_picture(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return err("image file too large");
    }
    if (!jpeg_tables_fit(bytes)) {
        return err("bad DHT header");
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 4);
    if (data == nullptr) {
        return err(std::string(stbi_failure_reason()));
    }
    if (width <= 0 || height <= 0) {
        // A BMP header may claim no rows at all; that is no picture either.
        stbi_image_free(data);
        return err("the image has no pixels");
    }
    assets::Picture picture;
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    picture.layout = assets::PixelLayout::rgba;
    picture.samples = std::vector<std::uint8_t>(
        data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(data);
    return picture;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> claimed_picture_size(
    std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) || !jpeg_tables_fit(bytes)) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels) == 0 ||
        width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

Result<assets::Picture> DecodingImageSource::read_picture(const std::filesystem::path& path) {
    if (!has_decodable_extension(path)) {
        return err("the image format could not be determined from the file extension");
    }
    Result<std::string> bytes = platform::read_whole_file(path);
    if (!bytes) {
        return err(std::move(bytes).error());
    }
    const std::string& b = *bytes;
    return decode_picture(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

}  // namespace kr::render
