#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/splitmix.h"

// The test tones of the sound tests: sines and seeded white noise, the same
// samples on every machine.
namespace kr::test {

// Interleaved frames of a sine per channel (channel c at `hz` x (c + 1)).
inline std::vector<float> sine_frames(int channels, int rate, std::size_t frames, float hz,
                                      float amplitude) {
    std::vector<float> out;
    out.reserve(frames * std::size_t(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double phase = 2.0 * std::numbers::pi * hz * (c + 1) * double(i) / rate;
            out.push_back(amplitude * float(std::sin(phase)));
        }
    }
    return out;
}

// Mono white noise, uniform in -amplitude..amplitude.
inline std::vector<float> noise_samples(std::size_t count, float amplitude, std::uint64_t seed) {
    platform::SplitMix64 random{seed};
    std::vector<float> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(amplitude * float(2.0 * random.next_unit() - 1.0));
    }
    return out;
}

}  // namespace kr::test
