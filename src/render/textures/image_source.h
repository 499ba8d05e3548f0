#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

#include "assets/image_resample.h"
#include "platform/result.h"

namespace kr::render {

// Where the texture caches get their pictures from: a file's whole picture,
// or the reason it cannot be had (the file system's or the decoder's
// message). Called from several worker threads at once.
struct ImageSource {
    virtual ~ImageSource() = default;
    virtual Result<assets::Picture> read_picture(const std::filesystem::path& path) = 0;
};

// PNG, JPEG, GIF and BMP pictures (stb_image), always as 8-bit RGBA. The
// format is picked by the file's extension, letter case ignored; any other
// extension fails before the file is read.
class DecodingImageSource final : public ImageSource {
public:
    Result<assets::Picture> read_picture(const std::filesystem::path& path) override;
};

// The picture in a file's bytes, whatever its format among the four, as
// 8-bit RGBA; the decoder's reason when it is none of them or is broken.
Result<assets::Picture> decode_picture(std::span<const std::uint8_t> bytes);

// The width and height a picture file's header claims, read without decoding
// the pixels; none when the header is not one of the four formats.
std::optional<std::pair<std::uint32_t, std::uint32_t>> claimed_picture_size(
    std::span<const std::uint8_t> bytes);

}  // namespace kr::render
