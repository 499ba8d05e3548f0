#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Mip levels of square RGBA8 layers, filtered in the space the texture's
// format samples in: the colour channels of an sRGB texture are averaged as
// light, not as stored bytes.
namespace kr::render {

enum class ChannelMode : std::uint8_t {
    linear = 0,
    srgb = 1,
};

// The steps of 0..1 at which the encoder's search starts.
inline constexpr std::size_t kEncodeSteps = 4096;

// One mode's pair of 256-entry tables: decode[i] the channel value of byte i,
// threshold[i] the smallest value that encodes to at least i (threshold[0]
// minus infinity); and start[s] the byte value s / kEncodeSteps encodes to,
// where the search for a value near it begins. Built once per process on
// first use, read-only after.
struct ChannelTables {
    std::array<float, 256> decode;
    std::array<float, 256> threshold;
    std::array<std::uint8_t, kEncodeSteps + 1> start;
};

const ChannelTables& channel_tables(ChannelMode mode);

// One texel's four channel values as bytes. r, g, b through the mode's
// thresholds (above 1 gives 255, below 0 or not a number 0); alpha is always
// linear.
std::array<std::uint8_t, 4> encode_rgb8_by_table(std::array<float, 4> rgba, ChannelMode mode);
std::array<float, 4> decode_rgb8_by_table(std::array<std::uint8_t, 4> rgba, ChannelMode mode);

// The level-0 bytes of one size × size layer followed by every smaller level
// down to 1 × 1, each a 2 × 2 box filter of the level before in decoded
// values (alpha straight, not premultiplied). Each level is computed from the
// unrounded values of the one before. `level0` must hold size × size × 4
// bytes and size must be a power of two; anything else is a broken invariant.
std::vector<std::uint8_t> build_mip_chain(std::span<const std::uint8_t> level0, std::uint32_t size,
                                          ChannelMode mode);

// log2(size) + 1 for a power of two above 1; 1 for any other size.
std::uint32_t mip_level_count(std::uint32_t size);

// The bytes of a whole chain of `levels` levels of a size × size layer.
std::size_t mip_chain_bytes(std::uint32_t size, std::uint32_t levels);

}  // namespace kr::render
