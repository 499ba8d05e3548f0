/*
 * Measures a clip by filtering its samples through two biquads in turn, taking the mean square of
 * overlapping blocks and averaging the blocks that pass two gates. Averages are taken over powers
 * and turned into LUFS only afterwards, because a mean of decibel values would give another
 * result. The powers and their loudness values sit in two vectors with the same indices, which the
 * gating relies on.
 */
#include "import/loudness.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/saturating.h"
#include "import/biquad.h"
#include "platform/half_round.h"
#include "platform/step_math.h"

namespace kr::import {

namespace {

// The weakest power a block is measured with, so that silence has a value.
constexpr double kPowerFloor = 1e-20;
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = 10.0;
constexpr double kBlockSeconds = 0.4;
// Blocks start a quarter block apart.
constexpr std::uint64_t kBlockSteps = 4;

// The K-weighting's two stages as the standard's reference filters
// describe them, brought to the rate by their tangents: a high shelf of
// about +4 dB from 1.7 kHz, then a high-pass at 38 Hz.
BiquadCoefficients k_weighting_shelf(double rate) {
    constexpr double kAngle = 5284.078578647628;  // π × 1681.974450955533 Hz
    constexpr double kHighGain = 1.5848647011308556;
    constexpr double kBandGain = 1.2587209302325617;
    constexpr double kQuality = 0.7071752369554196;
    // The angle already holds π times the corner frequency, so dividing by the rate is enough for
    // the tangent that places the corner correctly at any rate.
    const double k = platform::tan(kAngle / rate);
    const double a0 = 1.0 + k / kQuality + k * k;
    BiquadCoefficients c;
    // Dividing by a0 makes the leading feedback coefficient 1. The gain is then 1 at zero
    // frequency and kHighGain at half the rate, 20·log10(1.5849) or about 4 dB.
    c.b0 = (kHighGain + kBandGain * k / kQuality + k * k) / a0;
    c.b1 = 2.0 * (k * k - kHighGain) / a0;
    c.b2 = (kHighGain - kBandGain * k / kQuality + k * k) / a0;
    c.a1 = 2.0 * (k * k - 1.0) / a0;
    c.a2 = (1.0 - k / kQuality + k * k) / a0;
    return c;
}

BiquadCoefficients k_weighting_high_pass(double rate) {
    constexpr double kAngle = 119.80611514566837;  // π × 38.135 Hz
    constexpr double kQuality = 0.5003270373253953;
    const double k = platform::tan(kAngle / rate);
    const double a0 = 1.0 + k / kQuality + k * k;
    BiquadCoefficients c;
    // These stay 1, -2, 1 without the division by a0, as in the standard's table; they sum to
    // zero, which removes a constant offset.
    c.b0 = 1.0;
    c.b1 = -2.0;
    c.b2 = 1.0;
    c.a1 = 2.0 * (k * k - 1.0) / a0;
    c.a2 = (1.0 - k / kQuality + k * k) / a0;
    return c;
}

double loudness_of_power(double power) {
    return -0.691 + 10.0 * platform::log10(std::fmax(power, kPowerFloor));
}

// The mean of the powers whose loudness is strictly above the threshold. `any` tells "no block
// passed" apart from a true mean of zero and also avoids dividing by zero.
double mean_power(const std::vector<double>& powers, const std::vector<double>& loudness,
                  double threshold, bool& any) {
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < powers.size(); ++i) {
        if (loudness[i] > threshold) {
            sum += powers[i];
            ++count;
        }
    }
    any = count > 0;
    return any ? sum / static_cast<double>(count) : 0.0;
}

}  // namespace

double integrated_loudness(const AudioClip& clip) {
    const double rate = clip.sample_rate;
    std::vector<float> x = clip.samples;
    run_biquad(x, k_weighting_shelf(rate));
    run_biquad(x, k_weighting_high_pass(rate));

    const std::uint64_t block =
        game::saturating_trunc_u64(platform::round_half_away(kBlockSeconds * rate));
    // At least 1, since the block count below divides by it.
    const std::uint64_t step = std::max<std::uint64_t>(block / kBlockSteps, 1);
    const std::uint64_t n = x.size();
    const auto block_power = [&](std::uint64_t first, std::uint64_t end) {
        double sum = 0.0;
        for (std::uint64_t i = first; i < end; ++i) {
            sum += static_cast<double>(x[i]) * static_cast<double>(x[i]);
        }
        // Divides by the full block length even when fewer samples were summed; that is what pads
        // a short clip with silence.
        return sum / static_cast<double>(block);
    };
    std::vector<double> powers;
    if (n > block) {
        // At 48000 Hz a block is 19200 samples and a step 4800, so one second gives (48000 -
        // 19200) / 4800 + 1 = 7 blocks. Samples at the end that do not fill a further step are
        // left out.
        const std::uint64_t count = (n - block) / step + 1;
        powers.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t k = 0; k < count; ++k) {
            powers.push_back(block_power(k * step, k * step + block));
        }
    } else {
        // A short clip is one block padded with silence.
        powers.push_back(block_power(0, n));
    }
    std::vector<double> loudness;
    loudness.reserve(powers.size());
    for (const double power : powers) {
        loudness.push_back(loudness_of_power(power));
    }

    bool any = false;
    const double absolute_mean = mean_power(powers, loudness, kAbsoluteGateLufs, any);
    if (!any) {
        return kSilenceLufs;
    }
    // With blocks at -20 and -40 LUFS the mean power is about -23 LUFS and the gate about -33, so
    // only the first block counts and the result is -20.
    const double relative_gate = loudness_of_power(absolute_mean) - kRelativeGateLu;
    // The relative gate chooses among the blocks the absolute gate kept.
    std::vector<double> gated_loudness = loudness;
    // The relative gate can lie below the absolute one: a mean of -65 puts it at -75, and a block
    // at -72 would come back in. Minus infinity keeps such blocks out at any threshold.
    for (double& value : gated_loudness) {
        if (!(value > kAbsoluteGateLufs)) {
            value = -HUGE_VAL;
        }
    }
    const double gated_mean = mean_power(powers, gated_loudness, relative_gate, any);
    if (!any) {
        return kSilenceLufs;
    }
    return loudness_of_power(gated_mean);
}

}  // namespace kr::import
