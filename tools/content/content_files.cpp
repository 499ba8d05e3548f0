/*
 * Writes whole files and PNG pictures for the content generators; write_png passes the bytes from
 * encode_png to write_file, and failures surface as exceptions.
 */
#include "content_files.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "assets/picture_file.h"

namespace kr::content {

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    // A bare file name has an empty parent path, so there is no folder to create.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Covers a failed open too, since the stream is then already in a failed state.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> encode_png(int width, int height, int channels,
                                     const std::vector<std::uint8_t>& pixels) {
    // The signs are tested before the casts: as unsigned numbers, -1 by -1 would multiply to 1 and
    // match a one-byte grey picture.
    if (width < 0 || height < 0 ||
        pixels.size() != std::size_t(width) * std::size_t(height) * std::size_t(channels)) {
        throw std::runtime_error("picture size does not match its pixels");
    }
    auto png = assets::encode_png_pixels(pixels, static_cast<std::uint32_t>(width),
                                         static_cast<std::uint32_t>(height), channels);
    if (!png) {
        throw std::runtime_error("PNG encoding failed: " + png.error());
    }
    return std::move(png).value();
}

void write_png(const std::filesystem::path& path, int width, int height, int channels,
               const std::vector<std::uint8_t>& pixels) {
    write_file(path, encode_png(width, height, channels, pixels));
}

}  // namespace kr::content
