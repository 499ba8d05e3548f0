#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/layout.h"
#include "assets/terrain.h"
#include "platform/splitmix.h"

namespace kr::test {

// The shared generator with the draws the fixtures need.
class SplitMix64 : public platform::SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : platform::SplitMix64{seed} {}

    // A value in lo..hi, both included; the slight bias does not matter here.
    std::uint64_t between(std::uint64_t lo, std::uint64_t hi) {
        return lo + next() % (hi - lo + 1);
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }
};

struct TerrainGenOptions {
    std::uint8_t min_block_shift = 1;
    std::uint8_t max_block_shift = 5;
    // Out of 8: how many slots on average carry a name.
    int named_slots_in_8 = 5;
    std::size_t max_name_bytes = 255;
    std::size_t max_text_bytes = 64;
};

// Random Latin-1 text of `length` bytes, every byte value equally likely
// (zero bytes and bytes 0x80..0xFF included), decoded as the reader decodes.
inline std::string random_latin1(SplitMix64& rng, std::size_t length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng.byte());
    }
    return assets::latin1_to_string(bytes);
}

// A terrain that the reader could have produced: version 4, a block shift in
// the options' range, random heights, map and header bytes, and an alpha map
// for exactly the named slots. The same seed gives the same terrain.
inline assets::TerrainFile random_terrain(std::uint64_t seed,
                                          const TerrainGenOptions& options = {}) {
    SplitMix64 rng(seed);
    assets::TerrainFile t;
    t.version = 4;
    t.block_shift =
        static_cast<std::uint8_t>(rng.between(options.min_block_shift, options.max_block_shift));
    const std::size_t cells = std::size_t{1} << (2 * t.block_shift);
    for (auto& b : t.header_bytes) {
        b = rng.byte();
    }
    t.heights.resize(cells);
    for (auto& h : t.heights) {
        h = static_cast<std::uint16_t>(rng.next());
    }
    t.material_map.resize(cells);
    for (auto& m : t.material_map) {
        m = rng.byte();
    }
    for (std::size_t slot = 0; slot < 8; ++slot) {
        if (options.max_name_bytes == 0 ||
            static_cast<int>(rng.between(0, 7)) >= options.named_slots_in_8) {
            continue;
        }
        // Now and then the longest name a slot can hold.
        const std::size_t length = rng.between(0, 9) == 0 ? options.max_name_bytes
                                                          : rng.between(1, options.max_name_bytes);
        t.material_names[slot] = random_latin1(rng, length);
        std::vector<std::uint8_t> alpha(cells);
        for (auto& a : alpha) {
            a = rng.byte();
        }
        t.alpha_maps[slot] = std::move(alpha);
    }
    t.first_text = random_latin1(rng, rng.between(0, options.max_text_bytes));
    t.second_text = random_latin1(rng, rng.between(0, options.max_text_bytes));
    return t;
}

}  // namespace kr::test
