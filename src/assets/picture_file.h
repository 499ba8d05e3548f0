#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/image_resample.h"
#include "platform/result.h"

// The one picture decoder of the game and its tools: PNG, JPEG, GIF and BMP
// file bytes to 8-bit RGBA. Pictures come from asset folders, mods and the
// earlier game's installation, so every byte is outside input: a broken file
// gives a text, never a crash, and a header's claimed size is checked before
// anything is allocated for it. Safe to call from several threads at once.
namespace kr::assets {

// No picture of the game comes near this many pixels a side; a header that
// claims more is refused before its pixels are decoded, since a tiny file may
// otherwise ask for gigabytes.
inline constexpr std::uint32_t kMaxPictureSide = 16384;

// What a picture file's header says, read without decoding the pixels.
struct PictureHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The samples the file holds per pixel (1 grey to 4 RGBA); a palette
    // counts as 3, or 4 with a transparency chunk.
    int channels = 0;
};

// The header of the bytes' picture; none when they are no PNG, JPEG, GIF or
// BMP whose header can be read.
std::optional<PictureHeader> read_picture_header(std::span<const std::uint8_t> bytes);

// The bytes' picture as 8-bit RGBA (`PixelLayout::rgba`), the format told by
// its first bytes; 16-bit samples keep their high byte, grey is copied to R,
// G and B, a palette and a transparency chunk become colours and alpha.
// Otherwise the reason: not one of the four formats, broken, cut short (the
// data ends before the pixels its header claims, told from the header where
// that is cheap), no pixels, or more than `kMaxPictureSide` pixels a side.
Result<Picture> decode_picture(std::span<const std::uint8_t> bytes);

// The bytes' picture in the file's own layout and depth: grey, grey with
// alpha, RGB or RGBA, with 8-bit or (PNG only) 16-bit samples; palettes,
// transparency chunks and depths below 8 bits are expanded, no gamma applied.
// The format is told by the first bytes, else by `extension` (".png", ".jpg",
// ".jpeg", ".bmp" or ".gif", letter case ignored), so a picture whose name
// lies about its format still reads. The reasons are `decode_picture`'s.
Result<Picture> decode_stored_picture(std::span<const std::uint8_t> bytes,
                                      std::string_view extension);

// RGBA rows (top first) as an 8-bit RGB PNG, alpha dropped: the one encoder
// of the pictures the game writes (screenshots, test marks, mission
// pictures). "bad frame size" when the pixels are fewer than the size needs.
Result<std::vector<std::uint8_t>> encode_png(std::span<const std::uint8_t> rgba,
                                             std::uint32_t width, std::uint32_t height);

// Which deflate compresses a PNG's rows. `Builtin` is the encoder's own,
// whose bytes the committed content files are; `Zlib` is zlib's at its
// fastest level, for the pictures an import writes by the hundred: on the
// normal maps it takes half the time and writes a quarter fewer bytes.
enum class PngDeflate : std::uint8_t { Builtin, Zlib };

// 8-bit rows (top first) of `channels` bytes a pixel (1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA) as a PNG of that layout, with the encoder's default
// filters. "bad frame size" when the pixels are not exactly what the size
// needs.
Result<std::vector<std::uint8_t>> encode_png_pixels(std::span<const std::uint8_t> pixels,
                                                    std::uint32_t width, std::uint32_t height,
                                                    int channels,
                                                    PngDeflate deflate = PngDeflate::Builtin);

}  // namespace kr::assets
