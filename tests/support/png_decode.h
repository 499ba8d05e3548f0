#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <stb/stb_image.h>

// PNG decoding for the content tests, always to RGBA, the pixels owned by the
// result so no test has to free them on every path.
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

// None when the bytes are no picture stb can read; `why` then says why.
inline std::optional<DecodedPicture> decode_png(std::string_view bytes,
                                                std::string* why = nullptr) {
    DecodedPicture out;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &out.width, &out.height,
                                          &out.channels, 4);
    if (data == nullptr) {
        if (why != nullptr) {
            *why = stbi_failure_reason();
        }
        return std::nullopt;
    }
    out.rgba.assign(data, data + std::size_t(out.width) * std::size_t(out.height) * 4);
    stbi_image_free(data);
    return out;
}

}  // namespace kr::test
