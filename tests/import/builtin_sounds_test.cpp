// The built-in music loop and voice lines decode as the player expects them:
// Ogg Vorbis at the mixer's rate, the loop seamless at its end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ogg_decode.h"

namespace {

const std::filesystem::path kBuiltin = KR_BUILTIN_DIR;

using kr::test::DecodedSound;

double rms(const DecodedSound& d, int channel, std::size_t first, std::size_t count) {
    double sum = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        sum += double(d.at(i, channel)) * d.at(i, channel);
    }
    return std::sqrt(sum / double(count));
}

TEST(BuiltinSounds, MusicIsAStereoLoopOfHalfAMinuteToAMinute) {
    const auto path = kBuiltin / "sound/music/nightdrive.ogg";
    const auto music = kr::test::decode_ogg(path);
    ASSERT_TRUE(music.has_value()) << path;
    EXPECT_EQ(music->rate, 44100);
    EXPECT_EQ(music->channels, 2);
    const double seconds = double(music->frames()) / 44100.0;
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);
    const auto bytes = std::filesystem::file_size(path);
    EXPECT_LE(bytes, 2'000'000u) << "the whole built-in set should stay near 15 MB";
}

// Played on a looping voice, the last frame is followed by the first: a step
// between them larger than nearly all of the music's own steps is heard as a
// click, and a loop that fades out and in is heard as a gap in the groove.
TEST(BuiltinSounds, MusicLoopsWithoutClickOrGap) {
    const auto decoded = kr::test::decode_ogg(kBuiltin / "sound/music/nightdrive.ogg");
    ASSERT_TRUE(decoded.has_value());
    const DecodedSound& music = *decoded;
    const std::size_t n = music.frames();
    ASSERT_GT(n, 44100u);
    const std::size_t window = 44100 / 20;
    for (int c = 0; c < music.channels; ++c) {
        SCOPED_TRACE(c == 0 ? "left" : "right");
        std::vector<float> steps(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            steps[i] = std::abs(music.at(i + 1, c) - music.at(i, c));
        }
        const std::size_t rank = steps.size() * 99 / 100;
        std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(rank), steps.end());
        const float usual = steps[rank];
        const float seam = std::abs(music.at(0, c) - music.at(n - 1, c));
        EXPECT_LE(seam, usual) << "first " << music.at(0, c) << ", last " << music.at(n - 1, c);

        const double overall = rms(music, c, 0, n);
        EXPECT_GT(rms(music, c, 0, window), 0.25 * overall);
        EXPECT_GT(rms(music, c, n - window, window), 0.25 * overall);
    }
}

TEST(BuiltinSounds, VoiceLinesAreShortNormalisedMonoAnnouncements) {
    const char* const kLines[] = {
        "vocarea.ogg",   "vocbounce.ogg",  "vochealth.ogg", "vocmortar.ogg",
        "vocreload.ogg", "vocscatter.ogg", "vocspeedy.ogg",
    };
    for (const char* name : kLines) {
        SCOPED_TRACE(name);
        const auto decoded = kr::test::decode_ogg(kBuiltin / "sound/voice" / name);
        ASSERT_TRUE(decoded.has_value());
        const DecodedSound& line = *decoded;
        EXPECT_EQ(line.rate, 44100);
        EXPECT_EQ(line.channels, 1);
        const double seconds = double(line.frames()) / 44100.0;
        EXPECT_GE(seconds, 0.3);
        EXPECT_LE(seconds, 3.0);
        float peak = 0;
        for (float v : line.samples) {
            peak = std::max(peak, std::abs(v));
        }
        // Loud enough to be heard over the battle, short of clipping.
        EXPECT_GE(peak, 0.6f);
        EXPECT_LE(peak, 1.0f);
    }
}

}  // namespace
