#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace kr::assets {

// A .ter file of the earlier game: a square height field of 2^s × 2^s cells,
// s being the block shift (1..12). Cell (x, y) has index x + y × 2^s, so x
// runs fastest. Everything the file holds is kept, interpreted or not, so that
// writing a read terrain gives back the same bytes.
struct TerrainFile {
    std::uint8_t version = 4;
    std::uint8_t block_shift = 0;
    // Not interpreted; carried so the file survives a rewrite.
    std::array<std::uint8_t, 8> header_bytes{};
    // 4^s heights; a stored height is 32 × the height in world units.
    std::vector<std::uint16_t> heights;
    // 4^s bytes, carried unchanged.
    std::vector<std::uint8_t> material_map;
    // The eight material slots; an empty name is an empty slot.
    std::array<std::string, 8> material_names;
    // 4^s bytes for every named slot, nothing for an empty one.
    std::array<std::optional<std::vector<std::uint8_t>>, 8> alpha_maps;
    std::string first_text;
    std::string second_text;

    bool operator==(const TerrainFile&) const = default;
};

// The terrain in the whole of `bytes`, which must hold exactly one file:
// version 4, block shift 1..12, nothing after the second text. Texts are
// Latin-1, so every byte value reads. A short file fails with
// "unexpected end of file at 0x..."; the other errors are
// "unsupported terrain version {}", "implausible block shift {}" and
// "{} trailing bytes".
Result<TerrainFile> read_terrain_file(std::span<const std::uint8_t> bytes);

// The height of cell (x, y) in world units. Both coordinates wrap into the
// grid with the always non-negative remainder, so the terrain repeats
// endlessly: (−1, 0) is (side − 1, 0). The terrain must hold 4^s heights, as
// every read one does; one that does not panics.
float terrain_height_at_cell(const TerrainFile& terrain, std::int64_t x, std::int64_t y);

// The file's bytes in the layout read_terrain_file reads. The alpha map of a
// slot without a name is dropped. Fails with
// "heights/material map do not match the block size", "{} is not latin-1",
// "material path {} too long" (256 bytes or more) or
// "material {} needs {} alpha values"; the first fault in file order is the
// one reported, and nothing is returned in part.
Result<std::vector<std::uint8_t>> write_terrain_file(const TerrainFile& terrain);

}  // namespace kr::assets
