#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

// Pictures written as files for the texture tests, by stb_image_write (the
// program that includes this links one copy of its implementation).
namespace kr::test {

// An RGBA8 picture: width × height × 4 bytes, rows top to bottom.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

inline RgbaPicture filled_picture(int width, int height, std::uint8_t r, std::uint8_t g,
                                  std::uint8_t b, std::uint8_t a = 255) {
    RgbaPicture p{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        p.rgba.insert(p.rgba.end(), {r, g, b, a});
    }
    return p;
}

inline bool write_png(const std::filesystem::path& path, const RgbaPicture& p) {
    return stbi_write_png(path.string().c_str(), p.width, p.height, 4, p.rgba.data(),
                          p.width * 4) != 0;
}

inline bool write_bmp(const std::filesystem::path& path, const RgbaPicture& p) {
    return stbi_write_bmp(path.string().c_str(), p.width, p.height, 4, p.rgba.data()) != 0;
}

inline bool write_jpg(const std::filesystem::path& path, const RgbaPicture& p) {
    return stbi_write_jpg(path.string().c_str(), p.width, p.height, 4, p.rgba.data(), 95) != 0;
}

// stb writes no GIF: this is a whole 1 × 1 GIF89a file by hand, its one pixel
// palette entry 0, pure red.
inline std::string one_red_pixel_gif() {
    static const unsigned char bytes[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01,
                                          0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                          0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace kr::test
