/*
 * Gates on the file name, reads the whole file into memory, then decodes it, keeping no state
 * between calls.
 */
#include "render/textures/image_source.h"

#include <string>

#include "assets/picture_file.h"
#include "platform/ascii.h"
#include "platform/file_read.h"

namespace kr::render {

namespace {

// Only the last extension counts, dot included: "a.png.JPG" gives ".jpg" and passes, while "png"
// or ".png" alone has none and fails.
bool has_decodable_extension(const std::filesystem::path& path) {
    const std::string ext = to_ascii_lower(path.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".bmp";
}

}  // namespace

Result<assets::Picture> DecodingImageSource::read_picture(const std::filesystem::path& path) {
    if (!has_decodable_extension(path)) {
        return err("the image format could not be determined from the file extension");
    }
    KR_TRY(bytes, platform::read_whole_file(path));
    const std::string& b = *bytes;
    // The span views the string's buffer without copying, so `bytes` must outlive the decode.
    return assets::decode_picture(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

}  // namespace kr::render
