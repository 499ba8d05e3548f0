#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/picture_file.h"

// Picture decoding for the content tests, with the game's own decoder and
// always to RGBA, the pixels owned by the result.
namespace kr::test {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    // Channels the file itself holds.
    int channels = 0;
    // width × height × 4 bytes, rows top to bottom.
    std::vector<std::uint8_t> rgba;

    // The four bytes of pixel (x, y).
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    }
};

// None when the bytes are no picture the game can read; `why` then says why.
inline std::optional<DecodedPicture> decode_png(std::string_view text, std::string* why = nullptr) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    Result<assets::Picture> picture = assets::decode_picture(bytes);
    if (!picture) {
        if (why != nullptr) {
            *why = picture.error();
        }
        return std::nullopt;
    }
    DecodedPicture out;
    out.width = static_cast<int>(picture->width);
    out.height = static_cast<int>(picture->height);
    out.channels = assets::read_picture_header(bytes).value().channels;
    out.rgba = std::get<std::vector<std::uint8_t>>(std::move(picture->samples));
    return out;
}

}  // namespace kr::test
