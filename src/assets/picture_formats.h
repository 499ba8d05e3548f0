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

// What the pixels are handed over as: always 8-bit RGBA, or in the file's own
// layout and depth (grey, grey with alpha, RGB or RGBA; 8 or 16 bits), with
// palettes, transparency chunks and bit depths below 8 expanded.
enum class SampleForm : std::uint8_t { rgba8, as_stored };

// Each reader fills `header` from the file's header and, for `pixels`, gives
// the picture in `form` (for `header` an empty one); otherwise the reason.
Result<Picture> read_jpeg(std::span<const std::uint8_t> bytes, ReadStep step, PictureHeader& header,
                          SampleForm form);
Result<Picture> read_png(std::span<const std::uint8_t> bytes, ReadStep step, PictureHeader& header,
                         SampleForm form);
// BMP and GIF.
Result<Picture> read_stb(std::span<const std::uint8_t> bytes, ReadStep step, PictureHeader& header,
                         SampleForm form);

// The reason a header's size is refused: no pixels, or too many a side; none
// when the picture may be decoded.
std::optional<std::string> size_refusal(std::uint64_t width, std::uint64_t height);

// The reason a picture is refused whose data ends before all its pixels:
// a file cut short, which would otherwise decode with black in place of what
// is missing.
std::string data_ends_early(std::uint32_t width, std::uint32_t height);

// The layout of 1 (grey) to 4 (RGBA) samples a pixel.
PixelLayout layout_with_channels(int channels);

// An RGBA picture of the size, its samples allocated (and zero).
Picture rgba_picture(std::uint32_t width, std::uint32_t height);

}  // namespace kr::assets::picture_formats
