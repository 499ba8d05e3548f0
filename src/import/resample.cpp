/*
 * Sets the output length from the input length and ratio first, then blends each output sample
 * from two neighbours found by its index alone, so no rounding error builds up along the run.
 */
#include "import/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/saturating.h"
#include "platform/half_round.h"

namespace kr::import {

std::uint64_t resampled_length(std::size_t n, double ratio) {
    return game::saturating_trunc_u64(platform::round_half_away(static_cast<double>(n) / ratio));
}

std::vector<float> resample_linear(std::span<const float> samples, double ratio) {
    const std::size_t n = samples.size();
    if (n == 0) {
        return {};
    }
    const std::uint64_t count = resampled_length(n, ratio);
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(count));
    // Needs the empty return above: with n at 0 this would wrap.
    const std::uint64_t last = n - 1;
    for (std::uint64_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(i) * ratio;
        // Past the last sample both neighbours are the last sample.
        const std::uint64_t j = std::min(game::saturating_trunc_u64(std::floor(x)), last);
        const std::uint64_t k = std::min(j + 1, last);
        // With 3 samples and ratio 0.5, i = 3 gives x = 1.5, j = 1, t = 0.5: halfway between
        // samples 1 and 2.
        const auto t = static_cast<float>(x - static_cast<double>(j));
        out.push_back(t * samples[k] + (1.0f - t) * samples[j]);
    }
    return out;
}

}  // namespace kr::import
