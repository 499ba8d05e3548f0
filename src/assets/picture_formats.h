#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "assets/image_resample.h"
#include "assets/picture_file.h"
#include "platform/result.h"

// The readers behind `decode_picture`, one a library: libjpeg-turbo, libpng,
// and stb_image for the two formats those do not read. Each is handed bytes
// of its own format only and refuses a header above `kMaxPictureSide` before
// it allocates the pixels.
namespace kr::assets::picture_formats {

enum class ReadStep : std::uint8_t { header, pixels };

// Each reader fills `header` from the file's header and, for `pixels`, gives
// the picture (for `header` an empty one); otherwise the reason.
Result<Picture> read_jpeg(std::span<const std::uint8_t> bytes, ReadStep step,
                          PictureHeader& header);
Result<Picture> read_png(std::span<const std::uint8_t> bytes, ReadStep step, PictureHeader& header);
// BMP and GIF.
Result<Picture> read_stb(std::span<const std::uint8_t> bytes, ReadStep step, PictureHeader& header);

// The reason a header's size is refused: no pixels, or too many a side; none
// when the picture may be decoded.
std::optional<std::string> size_refusal(std::uint64_t width, std::uint64_t height);

// An RGBA picture of the size, its samples allocated (and zero).
Picture rgba_picture(std::uint32_t width, std::uint32_t height);

}  // namespace kr::assets::picture_formats
