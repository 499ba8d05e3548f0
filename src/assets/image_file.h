#pragma once

#include <filesystem>

#include "assets/image_resample.h"
#include "assets/picture_convert.h"
#include "platform/result.h"

// Picture files by path, as the import reads the earlier game's pictures and
// writes the asset directory's: decoded in the file's own layout, written as
// 8-bit RGB or RGBA PNG. Every error text is the path and the reason joined
// by "{}: {}".
namespace kr::assets {

// The file's picture in its own layout and depth (`decode_stored_picture`):
// the format by the first bytes, else by the path's extension. Fails with the
// path opened and the system's or the decoder's reason.
Result<Picture> decode_image(const std::filesystem::path& path);

// Writes the picture as a PNG of its own layout, creating the missing folders
// above it and replacing the file. Fails with the folder and the system's
// reason, or the path and the encoder's or the system's.
Status save_png(const Rgb8OrRgba8& image, const std::filesystem::path& path);

}  // namespace kr::assets
