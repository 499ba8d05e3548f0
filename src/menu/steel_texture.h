#pragma once

// The brushed-steel grain under the menu's surfaces: 512 x 512 grey values
// made from fixed integer hashes, so every run draws the same pattern, and
// tiling in both directions so it can be mapped in screen space onto any
// shape at any window size.

#include <cstdint>
#include <vector>

namespace kr::menu {

inline constexpr int kSteelSize = 512;

// The generator's integer hash; all arithmetic wraps at 32 bits.
std::uint32_t lowbias32(std::uint32_t x);

// A float in [0, 1) from the top 24 bits of the hash of `x`.
float steel_unit(std::uint32_t x);

// The scratch a row carries: +0.5 for a bright one, -0.5 for a dark one,
// 0 for most rows.
float steel_streak(int y);

// The four octaves of value noise along a row whose hash is `rh`, at column
// `x`; the lattice wraps every 512 columns.
float steel_fbm(std::uint32_t rh, int x);

// The raw values before blurring, row-major: grain, noise, tone and streak.
std::vector<float> steel_rows();

// The vertical 1-2-1 blur, rows taken modulo 512.
std::vector<float> blur_steel_rows(const std::vector<float>& rows);

// The values rescaled to mean 0.88 and deviation 0.055, not yet clamped.
std::vector<float> normalise_steel(const std::vector<float>& blurred);

// The whole texture: the normalised values clamped to 0..1, row-major.
std::vector<float> make_steel_texture();

// The process's steel values, made on first use (a second thread asking at
// the same time waits for the first) and kept until the process ends.
const std::vector<float>& steel_pixels();

}  // namespace kr::menu
