/*
 * Turns the bytes of a terrain file into a TerrainFile and back, and answers the height of a
 * single cell. Reader and writer walk the same sequence (version, shift, header, heights, material
 * map, eight names, alpha maps of the named slots, two texts), so a change to one side needs its
 * mirror in the other. cell_count ties the block shift to the array sizes that reading, writing
 * and lookup rely on.
 */
#include "assets/terrain.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>

#include "assets/bytes.h"
#include "assets/layout.h"
#include "platform/panic.h"
#include "platform/utf8.h"
#include "ron/error.h"

namespace kr::assets {

namespace {

constexpr std::uint8_t kVersion = 4;
// Shift 12 gives 4^12 = 16,777,216 cells, which bounds what a file can make the reader allocate.
constexpr std::uint8_t kMaxBlockShift = 12;
// The name's length is stored in one byte, so 255 is the longest that fits.
constexpr std::size_t kMaxNameBytes = 255;

// 4^s, the number of cells; saturated where it would not fit, so that no
// array can ever match it.
std::uint64_t cell_count(std::uint8_t block_shift) {
    // Shift 31 still gives 2^62; at 32 the expression below would shift a 64-bit value by 64,
    // which is undefined.
    if (block_shift >= 32) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return std::uint64_t{1} << (2 * block_shift);
}

// The view borrows the bytes and must not outlive them.
std::string_view as_chars(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Result<std::string> read_latin1(ByteReader& reader, std::uint64_t length) {
    KR_TRY(bytes, reader.take_bytes(length));
    return latin1_to_string(as_chars(*bytes));
}

// The Latin-1 bytes of a UTF-8 text; none when a character lies above
// U+00FF or the text is not valid UTF-8, as neither has a byte to go to.
std::optional<std::string> string_to_latin1(std::string_view text) {
    std::string out;
    // A character takes at least as many bytes in UTF-8 as in Latin-1, so this reserve is always
    // enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode_utf8(text, i);
        if (!d.valid || d.cp > 0xFF) {
            return std::nullopt;
        }
        // U+00E9 arrives as the two bytes C3 A9 and leaves as the single byte E9.
        out += static_cast<char>(d.cp);
        i += d.len;
    }
    return out;
}

Result<std::string> encode_text(const std::string& text) {
    auto bytes = string_to_latin1(text);
    if (!bytes) {
        return err(ron::one_line_text(text) + " is not latin-1");
    }
    return std::move(*bytes);
}

// Low byte first, whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 24));
}

void put_bytes(std::vector<std::uint8_t>& out, std::string_view bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

Result<TerrainFile> read_terrain_file(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes);
    TerrainFile terrain;

    KR_TRY(version, reader.read_u8());
    if (*version != kVersion) {
        return err("unsupported terrain version " + std::to_string(*version));
    }
    terrain.version = *version;

    KR_TRY(shift, reader.read_u8());
    // Must come before any size is computed: with the shift at most 12, neither the cell count nor
    // twice that count can overflow.
    if (*shift == 0 || *shift > kMaxBlockShift) {
        return err("implausible block shift " + std::to_string(*shift));
    }
    terrain.block_shift = *shift;
    const std::uint64_t cells = cell_count(*shift);

    KR_TRY(header, reader.take_bytes(terrain.header_bytes.size()));
    std::copy(header->begin(), header->end(), terrain.header_bytes.begin());

    // Taken before the resize, so a short file fails without allocating the heights.
    KR_TRY(heights, reader.take_bytes(2 * cells));
    terrain.heights.resize(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        terrain.heights[i] = load_le<std::uint16_t>(heights->data() + 2 * i);
    }

    KR_TRY(map, reader.take_bytes(cells));
    terrain.material_map.assign(map->begin(), map->end());

    // All eight names precede the first alpha map, because they decide which alpha maps the file
    // holds.
    for (std::string& name : terrain.material_names) {
        KR_TRY(length, reader.read_u8());
        KR_TRY(text, read_latin1(reader, *length));
        name = std::move(*text);
    }

    for (std::size_t slot = 0; slot < terrain.alpha_maps.size(); ++slot) {
        // An empty slot takes no bytes in the file; its alpha map stays unset and the next named
        // slot's data follows directly.
        if (terrain.material_names[slot].empty()) {
            continue;
        }
        KR_TRY(alpha, reader.take_bytes(cells));
        terrain.alpha_maps[slot].emplace(alpha->begin(), alpha->end());
    }

    // These lengths take four bytes, unlike the one-byte lengths of the names.
    for (std::string* text : {&terrain.first_text, &terrain.second_text}) {
        KR_TRY(length, reader.read_u32());
        KR_TRY(value, read_latin1(reader, *length));
        *text = std::move(*value);
    }

    if (reader.remaining() != 0) {
        return err(std::to_string(reader.remaining()) + " trailing bytes");
    }
    return terrain;
}

float terrain_height_at_cell(const TerrainFile& terrain, std::int64_t x, std::int64_t y) {
    const std::uint64_t cells = cell_count(terrain.block_shift);
    // The masked index below stays inside the grid, not necessarily inside the vector; this check
    // makes the two agree.
    if (terrain.heights.size() != cells) {
        platform::panic("terrain of block shift " + std::to_string(terrain.block_shift) +
                        " holds " + std::to_string(terrain.heights.size()) + " heights");
    }
    // The side is a power of two, so masking the two's-complement value is
    // the always non-negative remainder.
    const std::uint64_t mask = (std::uint64_t{1} << terrain.block_shift) - 1;
    // With shift 8 the mask is 255, so x = -1 becomes 255 and x = 256 becomes 0.
    const std::uint64_t cx = static_cast<std::uint64_t>(x) & mask;
    const std::uint64_t cy = static_cast<std::uint64_t>(y) & mask;
    // 0.03125 is 1/32: a stored 48 is 1.5 world units, and the largest stored value, 65535, is
    // 2047.96875.
    return static_cast<float>(terrain.heights[cx + (cy << terrain.block_shift)]) * 0.03125f;
}

Result<std::vector<std::uint8_t>> write_terrain_file(const TerrainFile& terrain) {
    const std::uint64_t cells = cell_count(terrain.block_shift);
    // A shift of 32 or more is refused here too, since its saturated count matches no vector.
    if (terrain.heights.size() != cells || terrain.material_map.size() != cells) {
        return err("heights/material map do not match the block size");
    }

    // Everything that can fail is checked before anything is written, in the
    // order the file holds it, so the first fault met is the one reported.
    std::array<std::string, 8> names;
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        const std::string& name = terrain.material_names[slot];
        KR_TRY(bytes, encode_text(name));
        // The limit applies to the encoded bytes: 200 letters of U+00E9 are 400 bytes in UTF-8 but
        // 200 here, and pass.
        if (bytes->size() > kMaxNameBytes) {
            return err("material path " + ron::one_line_text(name) + " too long");
        }
        names[slot] = std::move(*bytes);
    }
    std::size_t alpha_count = 0;
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        if (names[slot].empty()) {
            continue;
        }
        const auto& alpha = terrain.alpha_maps[slot];
        if (!alpha || alpha->size() != cells) {
            return err("material " + ron::one_line_text(terrain.material_names[slot]) + " needs " +
                       std::to_string(cells) + " alpha values");
        }
        ++alpha_count;
    }
    KR_TRY(first, encode_text(terrain.first_text));
    KR_TRY(second, encode_text(terrain.second_text));

    // 2 for version and shift, three bytes per cell for height and material, one more per alpha
    // map, 8 for the two text lengths. Shift 1 with no names or texts gives 2 + 8 + 12 + 8 = 30,
    // and the eight name lengths below make it 38.
    std::size_t size = 2 + terrain.header_bytes.size() + (3 + alpha_count) * cells + 8 +
                       first->size() + second->size();
    for (const std::string& name : names) {
        size += 1 + name.size();
    }
    std::vector<std::uint8_t> out;
    out.reserve(size);

    out.push_back(terrain.version);
    out.push_back(terrain.block_shift);
    out.insert(out.end(), terrain.header_bytes.begin(), terrain.header_bytes.end());
    for (const std::uint16_t h : terrain.heights) {
        out.push_back(static_cast<std::uint8_t>(h));
        out.push_back(static_cast<std::uint8_t>(h >> 8));
    }
    out.insert(out.end(), terrain.material_map.begin(), terrain.material_map.end());
    for (const std::string& name : names) {
        // The cast loses nothing, as longer names were refused above.
        out.push_back(static_cast<std::uint8_t>(name.size()));
        put_bytes(out, name);
    }
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        // The same test as in the checking loop, which is what makes the dereference below valid.
        if (!names[slot].empty()) {
            out.insert(out.end(), terrain.alpha_maps[slot]->begin(),
                       terrain.alpha_maps[slot]->end());
        }
    }
    for (const std::string* text : {&*first, &*second}) {
        put_u32(out, static_cast<std::uint32_t>(text->size()));
        put_bytes(out, *text);
    }
    return out;
}

}  // namespace kr::assets
