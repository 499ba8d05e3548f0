#pragma once

#include <filesystem>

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

// PNG, JPEG, GIF and BMP pictures (`assets::decode_picture`), always as
// 8-bit RGBA. The format is picked by the file's extension, letter case
// ignored; any other extension fails before the file is read.
class DecodingImageSource final : public ImageSource {
public:
    Result<assets::Picture> read_picture(const std::filesystem::path& path) override;
};

}  // namespace kr::render
