/*
 * Loads a picture from a path and saves pixels as a PNG file, turning each failure into an error
 * that starts with the path concerned. Both directions work on the whole file in memory; the
 * picture coding itself is done by decode_stored_picture and encode_png_pixels.
 */
#include "assets/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>

#include "assets/picture_file.h"
#include "platform/file_read.h"
#include "platform/file_write.h"

namespace kr::assets {

namespace {

std::string joined(const std::filesystem::path& path, const std::string& reason) {
    return path.string() + ": " + reason;
}

}  // namespace

Result<Picture> decode_image(const std::filesystem::path& path) {
    Result<std::string> bytes = platform::read_whole_file(path);
    if (!bytes) {
        return err(joined(path, bytes.error()));
    }
    const std::string& b = *bytes;
    // The decoder gets the extension, dot included, along with the bytes.
    Result<Picture> picture =
        decode_stored_picture(std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()),
                              path.extension().string());
    if (!picture) {
        return err(joined(path, picture.error()));
    }
    return picture;
}

Status save_png(const Rgb8OrRgba8& image, const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    // A bare file name has no parent path, and creating an empty path would fail. A folder that
    // already exists is no error.
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            return err(joined(folder, ec.message()));
        }
    }
    // Encoding is finished before the file is opened, so an image that cannot be encoded leaves an
    // existing file untouched.
    const auto png = std::visit(
        [](const auto& pixels) {
            const int channels = std::is_same_v<std::decay_t<decltype(pixels)>, RgbImage> ? 3 : 4;
            return encode_png_pixels(pixels.pixels, pixels.width, pixels.height, channels,
                                     PngDeflate::Zlib);
        },
        image);
    if (!png) {
        return err(joined(path, png.error()));
    }
    std::FILE* file = platform::open_for_writing(path);
    if (file == nullptr) {
        return err(joined(path, std::strerror(errno)));
    }
    const bool written = std::fwrite(png->data(), 1, png->size(), file) == png->size();
    // The close runs even after a short write, so the handle is always released. Its result counts
    // too, because buffered bytes may reach the disk only now and a full disk can first show here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        return err(joined(path, std::strerror(errno)));
    }
    return {};
}

}  // namespace kr::assets
