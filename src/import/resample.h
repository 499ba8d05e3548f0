#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Linear-interpolation resampling, the built-in mixer's only rate change: the
// filter graph's "aresample" and "amix" use it, and so does the sound
// conversion when it brings a mix to 44,100 Hz.
namespace kr::import {

// How many samples resample_linear makes of n with this ratio: round(n /
// ratio), halves away from zero, held to the 64-bit unsigned range (a ratio
// of 0 gives the largest count). A caller checks it before resampling, since
// a small ratio can ask for more samples than memory holds.
std::uint64_t resampled_length(std::size_t n, double ratio);

// ratio = source rate / target rate. Output sample i is taken at x = i ·
// ratio between the neighbouring source samples floor(x) and the next one,
// the last sample standing in past the end. Empty input gives empty output.
std::vector<float> resample_linear(std::span<const float> samples, double ratio);

}  // namespace kr::import
