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

}  // namespace

Result<assets::Picture> decode_picture(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return err("image file too large");
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 4);
    if (data == nullptr) {
        return err(std::string(stbi_failure_reason()));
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
