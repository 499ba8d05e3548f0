/*
 * Turns a game path into pixels and pixels into file bytes. The size is chosen first from the
 * path's folder, with the pixel buffer left empty; the two painters then fill that buffer, the
 * picture from a random stream seeded by the path and the mask from plain distance to the centre.
 * Encoding is a separate step that sees pixels and an extension but no path.
 */
#include "standin_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "assets/picture_file.h"
#include "content_files.h"
#include "platform/ascii.h"
#include "standin_seed.h"

// JPEG and BMP come from stb's writer, kept private to this file; the
// project's own encoder writes no JPEG.
#include "assets/stb_write_private.h"

namespace kr::standin {

namespace {

constexpr int kJpegQuality = 90;

// stb may hand over a file in several pieces, so each is appended to the string behind `context`.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// The path must be longer than the folder, so the bare folder does not match.
bool starts_with_folder(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && starts_with_ignore_ascii_case(path, folder);
}

// A GIF of the pixels quantised to 3-3-2 bits. Its LZW data holds only
// literal codes of nine bits, with a clear code before the decoder's table
// would make the codes wider: no compression, but every decoder reads it.
std::string encode_gif(const RgbPixels& p) {
    std::string out = "GIF89a";
    const auto u16 = [&out](int v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    u16(p.width);
    u16(p.height);
    out += static_cast<char>(0xF7);  // global table of 256 colours, 8 bits
    out += '\0';
    out += '\0';
    for (int i = 0; i < 256; ++i) {
        // Stretches a channel's few bits to 0..255: a 3-bit 5 becomes 5 * 255 / 7 = 182, a 2-bit 2
        // becomes 170.
        out += static_cast<char>(((i >> 5) & 7) * 255 / 7);
        out += static_cast<char>(((i >> 2) & 7) * 255 / 7);
        out += static_cast<char>((i & 3) * 255 / 3);
    }
    out += ',';
    u16(0);
    u16(0);
    u16(p.width);
    u16(p.height);
    out += '\0';
    out += '\x08';  // minimum code size

    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint32_t code) {
        // Codes are packed lowest bit first. At most 7 bits wait from the call before, so 16 is
        // the most ever held. The opening clear code, 256, emits a zero byte and leaves a single 1
        // bit waiting.
        bits |= code << count;
        count += 9;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    constexpr std::uint32_t kClear = 256;
    constexpr std::uint32_t kEnd = 257;
    // A decoder adds one table entry for each literal after the first, starting at 258. After 254
    // literals the next free entry is 511, still in nine bits; one literal more would widen the
    // codes and misread all that follows.
    constexpr int kCodesPerTable = 254;
    int since_clear = 0;
    put(kClear);
    const std::size_t pixels =
        static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    for (std::size_t i = 0; i < pixels; ++i) {
        if (since_clear == kCodesPerTable) {
            put(kClear);
            since_clear = 0;
        }
        const std::uint8_t r = p.rgb[i * 3];
        const std::uint8_t g = p.rgb[i * 3 + 1];
        const std::uint8_t b = p.rgb[i * 3 + 2];
        // The index must match the table's bit layout: (200, 100, 50) gives 6, 3 and 0, so 192 +
        // 12 + 0 = 204.
        put(static_cast<std::uint32_t>((r >> 5) << 5 | (g >> 5) << 2 | (b >> 6)));
        ++since_clear;
    }
    put(kEnd);
    if (count > 0) {
        data += static_cast<char>(bits & 0xFF);
    }
    // GIF data travels in blocks led by a length byte, so 600 bytes become 255, 255 and 90; a zero
    // length ends them.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        out += static_cast<char>(n);
        out.append(data, at, n);
    }
    out += '\0';
    out += ';';
    return out;
}

}  // namespace

RgbPixels picture_size(std::string_view game_path) {
    RgbPixels p;
    p.width = 32;
    p.height = 32;
    if (starts_with_folder(game_path, "game/data/terrains/")) {
        p.width = p.height = 64;
    } else if (starts_with_folder(game_path, "game/client/ui/Missions/") ||
               starts_with_folder(game_path, "game/client/ui/backgrounds/")) {
        p.width = 64;
        p.height = 48;
    }
    return p;
}

RgbPixels paint_picture(std::string_view game_path) {
    RgbPixels p = picture_size(game_path);
    // The order of draws is part of the result: three base channels, period, slant, then one grain
    // per pixel row by row. An added or moved draw changes the pictures.
    content::Rng rng(path_seed(game_path));
    const double base[3] = {rng.between(40, 215), rng.between(40, 215), rng.between(40, 215)};
    const double period = rng.between(5, 11);
    const double slant = rng.between(-1, 1);
    p.rgb.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    std::size_t at = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double stripe = 30.0 * std::sin((x + slant * y) * 6.2831853 / period);
            const double grain = rng.between(-12, 12);
            for (const double c : base) {
                // The swing can reach 42, so a base of 215 may come to 257 and needs the clamp
                // before the narrowing cast.
                p.rgb[at++] = static_cast<std::uint8_t>(std::clamp(c + stripe + grain, 0.0, 255.0));
            }
        }
    }
    return p;
}

RgbPixels paint_mask(std::string_view picture_game_path) {
    RgbPixels p = picture_size(picture_game_path);
    p.rgb.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    const double cx = (p.width - 1) * 0.5;
    const double cy = (p.height - 1) * 0.5;
    std::size_t at = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // The added 1 keeps the divisor above zero and the middle of each edge just short of
            // 1. At 32 by 32 that edge has d of about 0.94 and grey 66, the corners clamp to 0,
            // and d up to 0.2 is full white.
            const double d = std::hypot((x - cx) / (cx + 1), (y - cy) / (cy + 1));
            const auto grey = static_cast<std::uint8_t>(std::clamp(255.0 * (1.2 - d), 0.0, 255.0));
            for (int c = 0; c < 3; ++c) {
                p.rgb[at++] = grey;
            }
        }
    }
    return p;
}

Result<std::string> encode_picture(const RgbPixels& pixels, std::string_view extension) {
    const std::string ext = to_ascii_lower(extension);
    std::string out;
    if (ext == ".png") {
        KR_TRY(png, assets::encode_png_pixels(pixels.rgb, static_cast<std::uint32_t>(pixels.width),
                                              static_cast<std::uint32_t>(pixels.height), 3));
        return std::string(png->begin(), png->end());
    }
    if (ext == ".gif") {
        return encode_gif(pixels);
    }
    int written = 0;
    if (ext == ".jpg") {
        written = stbi_write_jpg_to_func(append_bytes, &out, pixels.width, pixels.height, 3,
                                         pixels.rgb.data(), kJpegQuality);
    } else if (ext == ".bmp") {
        written = stbi_write_bmp_to_func(append_bytes, &out, pixels.width, pixels.height, 3,
                                         pixels.rgb.data());
    } else {
        return err("no picture format for the extension " + ext);
    }
    // stb reports failure as 0; whatever it had already appended to `out` is dropped with the
    // error.
    if (written == 0) {
        return err("the " + ext + " encoder refused the picture");
    }
    return out;
}

}  // namespace kr::standin
