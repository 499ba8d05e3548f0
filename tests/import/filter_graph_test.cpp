#include "import/filter_graph.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/resample.h"
#include "support/mixer_recipes.h"
#include "support/test_tones.h"

namespace kr::import {
namespace {

using test::kExplodeMortar;
using test::kExplodeScatter;
using test::kMortarFire;
using test::kScatterFire;

constexpr std::uint32_t kRate = 44100;

// 0, 1, 2, ... as samples, so that every kept sample tells where it came from.
AudioClip ramp(std::size_t count, std::uint32_t rate = kRate) {
    AudioClip clip{{}, rate};
    for (std::size_t i = 0; i < count; ++i) {
        clip.samples.push_back(static_cast<float>(i));
    }
    return clip;
}

AudioClip constant(std::size_t count, float value, std::uint32_t rate = kRate) {
    return AudioClip{std::vector<float>(count, value), rate};
}

AudioClip noise(double seconds, std::uint64_t seed) {
    return AudioClip{test::noise_samples(static_cast<std::size_t>(seconds * kRate), 0.5f, seed),
                     kRate};
}

AudioClip run_ok(const std::vector<AudioClip>& inputs, const std::string& graph) {
    auto result = run_filter_graph(inputs, graph);
    EXPECT_TRUE(result.ok()) << graph << ": " << (result.ok() ? "" : result.error());
    return result.ok() ? std::move(result).value() : AudioClip{};
}

TEST(FilterGraph, ExplodeScatterTrimsRelabelsResamplesFiltersAndFades) {
    const AudioClip source = noise(1.0, 7);
    const AudioClip scattered = run_ok({source}, kExplodeScatter);
    // 0.3 s is 13,230 samples; at 70,560 Hz brought to 44,100 Hz they are
    // 13,230 / 1.6 = 8,268.75, so 8,269.
    EXPECT_EQ(scattered.samples.size(), 8269u);
    EXPECT_EQ(scattered.sample_rate, kRate);

    // The same without the fade: the fade-out leaves the first 0.08 s and
    // scales the rest by its ramp, which never reaches 0 here (0.22 s is
    // past the end).
    const AudioClip unfaded =
        run_ok({source},
               "[0:a]atrim=0:0.3,asetpts=PTS-STARTPTS,asetrate=70560,aresample=44100,"
               "highpass=f=450[out]");
    ASSERT_EQ(unfaded.samples.size(), scattered.samples.size());
    for (std::size_t i = 0; i < unfaded.samples.size(); i += 97) {
        const double ramp = std::clamp((static_cast<double>(i) / kRate - 0.08) / 0.14, 0.0, 1.0);
        ASSERT_EQ(scattered.samples[i], unfaded.samples[i] * static_cast<float>(1.0 - ramp)) << i;
    }
    EXPECT_EQ(scattered.samples[3000], unfaded.samples[3000]);
    EXPECT_NE(scattered.samples[8000], unfaded.samples[8000]);
}

TEST(FilterGraph, TheMappingsFourRecipesRun) {
    // One second of two sources at 44,100 Hz.
    const std::vector<AudioClip> sources = {noise(1.0, 1), noise(1.0, 2)};
    struct Case {
        const char* graph;
        std::size_t samples;
    };
    const Case kCases[] = {
        // The longer input: 44,100 at 33,075 Hz makes 58,800.
        {kExplodeMortar, 58800},
        {kExplodeScatter, 8269},
        // 44,100 at 27,342 Hz makes 71,129 (71,129.03).
        {kMortarFire, 71129},
        // The longest copy: 0.5 s at 55,125 Hz makes 17,640, after 36 ms
        // (1,587.6, so 1,588) of silence.
        {kScatterFire, 19228},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.graph);
        const AudioClip mix = run_ok(sources, c.graph);
        EXPECT_EQ(mix.samples.size(), c.samples);
        EXPECT_EQ(mix.sample_rate, kRate);
    }
}

TEST(FilterGraph, OneStreamFiltersKeepMoveOrScaleTheSamples) {
    struct Case {
        const char* graph;
        std::size_t input;
        std::uint32_t rate;
        std::size_t samples;
        // The first sample taken from the input, after `zeros` zeros put in
        // front (or nothing to check for an empty result).
        std::size_t zeros;
        float first;
    };
    const Case kCases[] = {
        // 17 ms at 44.1 kHz is 749.7 samples.
        {"[0:a]adelay=17", 1000, kRate, 1750, 750, 0},
        {"[0:a]adelay=delays=17ms", 1000, kRate, 1750, 750, 0},
        {"[0:a]adelay=100|250", 1000, kRate, 5410, 4410, 0},
        {"[0:a]adelay=441S", 1000, kRate, 1441, 441, 0},
        {"[0:a]adelay=abc", 1000, kRate, 1000, 0, 0},
        {"[0:a]adelay=", 1000, kRate, 1000, 0, 0},
        {"[0:a]atrim=start=1:duration=0.5", 88200, kRate, 22050, 0, 44100},
        {"[0:a]atrim=end=0.2", 88200, kRate, 8820, 0, 0},
        {"[0:a]atrim=0.1:0.05", 88200, kRate, 0, 0, 0},
        {"[0:a]atrim=5", 44100, kRate, 0, 0, 0},
        {"[0:a]atrim=-1:2dB", 1000, kRate, 1000, 0, 0},
        // The rate changes, the samples stay.
        {"[0:a]asetrate=22050", 1000, 22050, 1000, 0, 0},
        {"[0:a]asetrate=r=22050.4", 1000, 22050, 1000, 0, 0},
        {"[0:a]asetrate=1e20", 1000, 4294967295u, 1000, 0, 0},
        {"[0:a]aresample=44100", 1000, kRate, 1000, 0, 0},
        {"[0:a]aresample=osr=22050", 1000, 22050, 500, 0, 0},
        {"[0:a]anull,asetpts=PTS-STARTPTS", 1000, kRate, 1000, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.graph);
        const AudioClip out = run_ok({ramp(c.input)}, c.graph);
        EXPECT_EQ(out.sample_rate, c.rate);
        ASSERT_EQ(out.samples.size(), c.samples);
        if (c.samples == 0) {
            continue;
        }
        for (std::size_t i = 0; i < c.zeros; ++i) {
            ASSERT_EQ(out.samples[i], 0.0f) << i;
        }
        EXPECT_EQ(out.samples[c.zeros], c.first);
        if (c.rate == kRate || c.samples == c.input) {
            EXPECT_EQ(out.samples.back(), c.first + static_cast<float>(c.samples - c.zeros - 1));
        }
    }
}

TEST(FilterGraph, GainsReadDecibelsAndPlainFactors) {
    struct Case {
        const char* graph;
        float factor;
    };
    const Case kCases[] = {
        {"[0:a]volume=-6dB", static_cast<float>(std::pow(10.0, -0.3))},
        {"[0:a]volume=volume= -6 dB ", static_cast<float>(std::pow(10.0, -0.3))},
        {"[0:a]volume=0.8", 0.8f},
        {"[0:a]volume=+2", 2.0f},
        {"[0:a]volume", 1.0f},
        // A later key replaces an earlier one.
        {"[0:a]volume=volume=3:volume=0.5", 0.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.graph);
        const AudioClip out = run_ok({constant(10, 0.5f)}, c.graph);
        ASSERT_EQ(out.samples.size(), 10u);
        EXPECT_EQ(out.samples[9], 0.5f * c.factor);
    }
}

TEST(FilterGraph, FadesRampOverTheirLength) {
    const AudioClip in = run_ok({constant(88200, 1.0f)}, "[0:a]afade=t=in");
    // From 0 to 1 over the first second, then 1.
    EXPECT_EQ(in.samples[0], 0.0f);
    EXPECT_EQ(in.samples[22050], 0.5f);
    EXPECT_EQ(in.samples[44100], 1.0f);
    EXPECT_EQ(in.samples[88199], 1.0f);

    // The type as the first positional argument: out, from 2 s.
    const AudioClip out = run_ok({constant(4 * kRate, 1.0f)}, "[0:a]afade=out:st=2");
    EXPECT_EQ(out.samples[2 * kRate - 1], 1.0f);
    EXPECT_EQ(out.samples[2 * kRate + kRate / 2], 0.5f);
    EXPECT_EQ(out.samples[3 * kRate], 0.0f);
    EXPECT_EQ(out.samples.back(), 0.0f);

    // A zero length is a step at the start time.
    const AudioClip step = run_ok({constant(1000, 1.0f)}, "[0:a]afade=t=in:start_time=0.01:d=0");
    EXPECT_EQ(step.samples[440], 0.0f);
    EXPECT_EQ(step.samples[442], 1.0f);
}

TEST(FilterGraph, SecondOrderFiltersPassOrStopTheLowEnd) {
    const AudioClip dc = constant(8820, 1.0f);
    const float low = run_ok({dc}, "[0:a]lowpass=f=200").samples.back();
    const float high = run_ok({dc}, "[0:a]highpass").samples.back();
    EXPECT_NEAR(low, 1.0f, 1e-4f);
    EXPECT_NEAR(high, 0.0f, 1e-4f);
    // The shelf lifts the bass by its gain: +6 dB is a factor of about 2.
    EXPECT_NEAR(run_ok({dc}, "[0:a]bass=g=6:f=110").samples.back(), std::pow(10.0f, 0.3f), 1e-3f);

    // A corner above 0.49 of the rate is held there.
    const AudioClip source = noise(0.1, 3);
    EXPECT_EQ(run_ok({source}, "[0:a]highpass=f=30000").samples,
              run_ok({source}, "[0:a]highpass=f=40000").samples);
    EXPECT_NE(run_ok({source}, "[0:a]highpass=f=20000").samples,
              run_ok({source}, "[0:a]highpass=f=21000").samples);
    // A gain that is no number counts as 0 dB, which changes nothing.
    const AudioClip flat = run_ok({source}, "[0:a]bass=g=abc");
    ASSERT_EQ(flat.samples.size(), source.samples.size());
    for (std::size_t i = 0; i < flat.samples.size(); ++i) {
        ASSERT_NEAR(flat.samples[i], source.samples[i], 1e-6f) << i;
    }
}

TEST(FilterGraph, SplitAndMixSumWithoutScaling) {
    const AudioClip source = ramp(100);
    const AudioClip mix = run_ok(
        {source},
        "[0:a]asplit=4[a][b][c][d];[a]anull[a1];[b]volume=2[b1];[c]anull[c1];[d]adelay=10S[d1];"
        "[a1][b1][c1][d1]amix=inputs=4:duration=longest:normalize=0[out]");
    // Four copies, one doubled and one delayed: the longest is 110 samples.
    ASSERT_EQ(mix.samples.size(), 110u);
    EXPECT_EQ(mix.samples[5], 4 * 5.0f);
    EXPECT_EQ(mix.samples[50], 4 * 50.0f + 40.0f);
    EXPECT_EQ(mix.samples[105], 95.0f);

    // 10 samples at 22,050 Hz become 20 at 44,100 Hz before the sum.
    const AudioClip slow = ramp(10, 22050);
    const AudioClip mixed = run_ok({constant(10, 100.0f), slow}, "[0:a][1:a]amix");
    EXPECT_EQ(mixed.sample_rate, kRate);
    ASSERT_EQ(mixed.samples.size(), 20u);
    EXPECT_EQ(mixed.samples[0], 100.0f);
    EXPECT_EQ(mixed.samples[3], 101.5f);
    EXPECT_EQ(mixed.samples[19], 9.0f);

    // The rate of the first stream wins, and no streams mix to silence.
    EXPECT_EQ(run_ok({slow, constant(10, 1.0f)}, "[0:a][1:a]amix").samples.size(), 10u);
    const AudioClip none = run_ok({}, "amix");
    EXPECT_EQ(none.sample_rate, kRate);
    EXPECT_TRUE(none.samples.empty());
}

TEST(FilterGraph, TheOutLabelElseTheLastChainGivesTheResult) {
    const std::vector<AudioClip> inputs = {constant(3, 1.0f), constant(3, 2.0f)};
    // No [out] anywhere: the last chain's last stream.
    EXPECT_EQ(run_ok(inputs, "[0:a][1:a]").samples[0], 2.0f);
    EXPECT_EQ(run_ok(inputs, " [1:a] volume=3 ; ; [0:a]volume=5 ").samples[0], 5.0f);
    // An early [out] wins over a later unlabelled result.
    EXPECT_EQ(run_ok(inputs, "[0:a]anull[out];[1:a]volume=7").samples[0], 1.0f);
    // Without [out], a labelled stream of the last chain.
    EXPECT_EQ(run_ok(inputs, "[1:a]volume=3[x];[x]volume=2[y]").samples[0], 12.0f);
    // Labels keep their written order; a second [out] replaces the first.
    EXPECT_EQ(run_ok(inputs, "[0:a][1:a]anull[out][b];[b]volume=4[out]").samples[0], 8.0f);
}

TEST(FilterGraph, FaultsAreErrorTexts) {
    const std::string too_many = "needs more than " + std::to_string(kMaxGraphSamples) + " samples";
    struct Case {
        const char* graph;
        std::string error;
    };
    const Case kCases[] = {
        {"[0:a]asplit[a][b][c]", "filter graph: 3 outputs for 2 streams in [0:a]asplit[a][b][c]"},
        {"[0:a]anull[x];[0:a]anull[out]", "filter graph: no stream [0:a]"},
        {"[2:a]anull[out]", "filter graph: no stream [2:a]"},
        {"", "filter graph: no output"},
        {" ; ;", "filter graph: no output"},
        {"[0:a]anull[x]; ,", "filter graph: no output"},
        {"[0:a]volume=loud", "filter graph: bad number loud"},
        {"[0:a]volume=dB", "filter graph: bad number dB"},
        {"[0:a]atrim=start= 1s", "filter graph: bad number  1s"},
        {"[0:a]lowpass=f=1e", "filter graph: bad number 1e"},
        {"[0:a]aecho=0.8", "filter graph: the built-in mixer has no `aecho`"},
        {"[0:a]Volume=2", "filter graph: the built-in mixer has no `Volume`"},
        {"[0:a", "filter graph: the built-in mixer has no `[0:a`"},
        {"[0:a[out]", "filter graph: no stream [0:a[out]"},
        {"volume=2", "filter graph: volume has no input"},
        {"[0:a]anull[a];asplit", "filter graph: asplit has no input"},
        {"[0:a]anull[a]:[b]", "filter graph: the built-in mixer has no `anull[a]:`"},
        {"[0:a]anull[a][b]", "filter graph: 2 outputs for 1 streams in [0:a]anull[a][b]"},
        // Nothing plays at 0 Hz, so no rate may be 0.
        {"[0:a]asetrate=0", "filter graph: bad number 0"},
        {"[0:a]asetrate=sample_rate=-400", "filter graph: bad number -400"},
        {"[0:a]aresample=0.4", "filter graph: bad number 0.4"},
        {"[0:a]asetrate=nan", "filter graph: bad number nan"},
        // Numbers that would make more samples than memory holds.
        {"[0:a]adelay=1e12S", "filter graph: adelay " + too_many},
        {"[0:a]adelay=1e300", "filter graph: adelay " + too_many},
        {"[0:a]asetrate=1,aresample=4000000000", "filter graph: aresample " + too_many},
        {"[0:a]asplit=1e18", "filter graph: asplit " + too_many},
        {"[0:a]asplit=inf", "filter graph: asplit " + too_many},
        {"[0:a]asetrate=1[a];[0:a]asetrate=1[b];[a][b]amix", "filter graph: no stream [0:a]"},
        {"[0:a]asplit[a][b];[a]asetrate=1[c];[b][c]amix", "filter graph: amix " + too_many},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.graph);
        const auto result = run_filter_graph(std::vector<AudioClip>{ramp(1000)}, c.graph);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.error);
    }
    // The limit counts what the other streams hold too: here the second
    // input's 11 (10 samples and the stream).
    const std::vector<AudioClip> two = {ramp(10), ramp(10)};
    EXPECT_TRUE(run_filter_graph(two, "[0:a]adelay=39S", 50).ok());
    const auto over = run_filter_graph(two, "[0:a]adelay=40S", 50);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "filter graph: adelay needs more than 50 samples");
    // An input at 0 Hz fails even before it is used.
    const auto silent_rate = run_filter_graph(std::vector<AudioClip>{ramp(10, 0)}, "anull");
    ASSERT_FALSE(silent_rate.ok());
    EXPECT_EQ(silent_rate.error(), "filter graph: bad number 0");
}

TEST(FilterGraph, ParseGainValueReadsDecibelsFactorsAndDefaults) {
    EXPECT_EQ(parse_gain_value(std::nullopt, 3.5).value(), 3.5);
    EXPECT_EQ(parse_gain_value(" 0.25\t", 1).value(), 0.25);
    EXPECT_EQ(parse_gain_value("20dB", 1).value(), 10.0);
    EXPECT_DOUBLE_EQ(parse_gain_value(" -20 dB ", 1).value(), 0.1);
    EXPECT_EQ(parse_gain_value("1e3", 1).value(), 1000.0);
    EXPECT_EQ(parse_gain_value("6db", 1).error(), "filter graph: bad number 6db");
    EXPECT_EQ(parse_gain_value("", 1).error(), "filter graph: bad number ");
    EXPECT_EQ(parse_gain_value("2 3", 1).error(), "filter graph: bad number 2 3");
}

TEST(ResampleLinear, InterpolatesBetweenNeighboursAndHoldsTheLast) {
    const std::vector<float> source = {0.0f, 10.0f, 20.0f, 30.0f};
    EXPECT_EQ(resample_linear(source, 0.5),
              (std::vector<float>{0.0f, 5.0f, 10.0f, 15.0f, 20.0f, 25.0f, 30.0f, 30.0f}));
    EXPECT_EQ(resample_linear(source, 2.0), (std::vector<float>{0.0f, 20.0f}));
    // round(4 / 1.6) = 3 samples at 0, 1.6 and 3.2 (past the last: held).
    const std::vector<float> stretched = resample_linear(source, 1.6);
    ASSERT_EQ(stretched.size(), 3u);
    EXPECT_FLOAT_EQ(stretched[1], 16.0f);
    EXPECT_FLOAT_EQ(stretched[2], 30.0f);
    EXPECT_TRUE(resample_linear({}, 0.5).empty());
    EXPECT_EQ(resampled_length(13230, 1.6), 8269u);
    EXPECT_EQ(resampled_length(5, 2.0), 3u);
    EXPECT_EQ(resampled_length(1, 0.0), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace kr::import
