#include "import/loudness.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#ifndef KR_TEST_NO_EBUR128
#include <ebur128.h>
#endif
#include <gtest/gtest.h>

#include "support/test_tones.h"

namespace kr::import {
namespace {

constexpr std::uint32_t kRate = 44100;

AudioClip sine(double seconds, float amplitude, std::uint32_t rate = kRate, float hz = 1000.0f) {
    const auto count = static_cast<std::size_t>(seconds * rate + 0.5);
    return AudioClip{test::sine_frames(1, static_cast<int>(rate), count, hz, amplitude), rate};
}

[[maybe_unused]] AudioClip noise(double seconds, float amplitude, std::uint64_t seed,
                                 std::uint32_t rate = kRate) {
    const auto count = static_cast<std::size_t>(seconds * rate + 0.5);
    return AudioClip{test::noise_samples(count, amplitude, seed), rate};
}

AudioClip operator+(AudioClip a, const AudioClip& b) {
    a.samples.insert(a.samples.end(), b.samples.begin(), b.samples.end());
    return a;
}

#ifndef KR_TEST_NO_EBUR128
// libebur128's integrated loudness of the same samples, the yardstick.
double ebur128_loudness(const AudioClip& clip) {
    ebur128_state* state = ebur128_init(1, clip.sample_rate, EBUR128_MODE_I);
    EXPECT_NE(state, nullptr);
    EXPECT_EQ(ebur128_add_frames_float(state, clip.samples.data(), clip.samples.size()),
              EBUR128_SUCCESS);
    double loudness = 0.0;
    EXPECT_EQ(ebur128_loudness_global(state, &loudness), EBUR128_SUCCESS);
    ebur128_destroy(&state);
    return loudness;
}
#endif

TEST(IntegratedLoudness, FullScaleSineAtOneKilohertz) {
    // Mean square 0.5 is -3.01 dB, and the K-weighting lifts 1 kHz by about
    // the 0.691 that the formula takes off.
    EXPECT_NEAR(integrated_loudness(sine(2.0, 1.0f)), -3.0, 0.01);
    // The rate's own filter design measures the same tone the same.
    EXPECT_NEAR(integrated_loudness(sine(2.0, 1.0f, 48000)), -3.0, 0.01);
    // 0.2 s is half a block: one block filled up with silence, half the
    // power, 3 dB less.
    const AudioClip short_tone = sine(0.2, 1.0f);
    ASSERT_EQ(short_tone.samples.size(), 8820u);
    EXPECT_NEAR(integrated_loudness(short_tone), -6.0, 0.03);
    // A tenth of the amplitude is 20 dB less.
    EXPECT_NEAR(integrated_loudness(sine(2.0, 0.1f)), -23.0, 0.01);
}

TEST(IntegratedLoudness, SilenceAndBlocksBelowTheAbsoluteGateGiveTheFloor) {
    EXPECT_EQ(kSilenceLufs, -200.691);
    EXPECT_EQ(integrated_loudness(AudioClip{{}, kRate}), kSilenceLufs);
    EXPECT_EQ(integrated_loudness(AudioClip{std::vector<float>(kRate, 0.0f), kRate}), kSilenceLufs);
    // About -83 LUFS: every block is below -70, so none is measured.
    EXPECT_EQ(integrated_loudness(sine(2.0, 1e-4f)), kSilenceLufs);
    // An odd rate and none at all still give a number.
    EXPECT_EQ(integrated_loudness(AudioClip{std::vector<float>(100, 0.5f), 0}), kSilenceLufs);
}

TEST(IntegratedLoudness, TheRelativeGateDropsTheQuietBlocksAroundABurst) {
    // Ten seconds at -43 LUFS around one second at -3: the ungated mean
    // would be about -13; the gate keeps the burst's blocks and the ones
    // that overlap it.
    const AudioClip quiet = sine(5.0, 0.01f);
    const double measured = integrated_loudness(quiet + sine(1.0, 1.0f) + quiet);
    EXPECT_GT(measured, -4.5);
    EXPECT_LT(measured, -3.0);
}

TEST(IntegratedLoudness, AgreesWithLibebur128) {
#ifdef KR_TEST_NO_EBUR128
    GTEST_SKIP() << "libebur128, the yardstick, is not among the Windows build's libraries";
#else
    struct Case {
        const char* name;
        AudioClip clip;
    };
    const Case kCases[] = {
        {"noise at 44.1 kHz", noise(10.0, 0.5f, 11)},
        {"noise at 48 kHz", noise(10.0, 0.5f, 12, 48000)},
        {"noise at 22.05 kHz", noise(10.0, 0.5f, 13, 22050)},
        {"a 10 kHz tone, which the shelf lifts", sine(3.0, 0.5f, kRate, 10000.0f)},
        // Loud, then 40 dB quieter (dropped by the relative gate), then
        // silence (dropped by the absolute gate).
        {"noise with a quiet stretch and silence",
         noise(3.0, 0.5f, 14) + noise(3.0, 0.005f, 15) +
             AudioClip{std::vector<float>(2 * kRate, 0.0f), kRate}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(integrated_loudness(c.clip), ebur128_loudness(c.clip), 0.1);
    }
#endif
}

}  // namespace
}  // namespace kr::import
