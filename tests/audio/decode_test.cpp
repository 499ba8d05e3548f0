/*
 * Checks how sound bytes become float samples, and what is said when they can't.
 * decode_sound_bytes tells WAV from Ogg Vorbis by content and returns interleaved samples with
 * their channel count and rate, or one message that begins with the decoder's name.
 * load_sound_file and open_vorbis_stream take a path and put it in front of such messages. The
 * inputs are built in memory, then cut or altered at chosen bytes, so each failure has a known
 * cause.
 */
#include "audio/decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace kr::audio {
namespace {

using test::ogg_bytes;
using test::sine_frames;
using test::wav_float_bytes;
using test::wav_int_bytes;

// An integer sample is divided by half its range: 4194304 / 8388608 = 0.5 in 24 bits. The lowest
// value gives exactly -1, while the highest 16-bit one stays just under 1. The 8-bit rows hold
// signed values, so 64 / 128 = 0.5.
TEST(SoundDecode, WavIntegerSamplesScaleByTheirWidth) {
    struct Case {
        int subtype;
        int sample;
        float expected;
    };
    const Case kCases[] = {
        {SF_FORMAT_PCM_16, 16384, 0.5f},
        {SF_FORMAT_PCM_16, -32768, -1.0f},
        {SF_FORMAT_PCM_16, 32767, 32767.0f / 32768.0f},
        {SF_FORMAT_PCM_24, 4194304, 0.5f},
        {SF_FORMAT_PCM_24, -8388608, -1.0f},
        {SF_FORMAT_PCM_32, 1073741824, 0.5f},
        {SF_FORMAT_PCM_U8, 64, 0.5f},
        {SF_FORMAT_PCM_U8, -128, -1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.subtype) + " " + std::to_string(c.sample));
        const auto sound = decode_sound_bytes(wav_int_bytes({c.sample, 0}, 1, 44100, c.subtype));
        ASSERT_TRUE(sound.ok()) << sound.error();
        ASSERT_EQ(sound->samples.size(), 2u);
        // Exact comparison works because dividing by a power of two loses nothing for these
        // values.
        EXPECT_EQ(sound->samples[0], c.expected);
        EXPECT_EQ(sound->samples[1], 0.0f);
    }
}

// Values beyond 1 must survive decoding, since gains may still bring them down. Clamping belongs
// to the mix, which limits the finished sum.
TEST(SoundDecode, FloatWavSamplesStayUnclamped) {
    const auto sound = decode_sound_bytes(wav_float_bytes({1.5f, -0.25f}, 1, 8000));
    ASSERT_TRUE(sound.ok()) << sound.error();
    EXPECT_EQ(sound->samples, (std::vector<float>{1.5f, -0.25f}));
    EXPECT_EQ(sound->sample_rate, 8000u);
}

// Twelve samples are two frames of six channels. The decoder neither folds channels together nor
// resamples, so the mix has to deal with both, and samples.size() counts samples, not frames.
TEST(SoundDecode, SixChannelWavKeepsItsLayoutAndRate) {
    std::vector<int> samples;
    for (int i = 0; i < 12; ++i) {
        samples.push_back(i * 1024);
    }
    const auto sound = decode_sound_bytes(wav_int_bytes(samples, 6, 22050, SF_FORMAT_PCM_16));
    ASSERT_TRUE(sound.ok()) << sound.error();
    EXPECT_EQ(sound->channels, 6);
    EXPECT_EQ(sound->sample_rate, 22050u);
    ASSERT_EQ(sound->samples.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(sound->samples[i], float(i * 1024) / 32768.0f);
    }
}

// A WAV file with no "fmt " chunk ahead of its samples (the earlier game
// ships such files) has the format's defaults: one channel at 44100 Hz in
// 16 bits, its data cut at the end of the file and to whole samples.
TEST(SoundDecode, WavWithoutFormatIsOneChannelOf16BitsAt44100Hz) {
    // RIFF stores its sizes as 32-bit numbers with the lowest byte first.
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    };
    // 16384, -32768, 1: a half, minus one, and the smallest step.
    const std::string samples("\x00\x40\x00\x80\x01\x00", 6);
    // The chunk takes 14 bytes: 4 for its name, 4 for its size and 6 of samples. The RIFF sizes
    // below add 4 for "WAVE" to that.
    const std::string data = "data" + le32(6) + samples;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<float> expected;
    };
    // The LIST chunk says it holds 1 byte but is padded to 2, so it takes 10 bytes and 14 + 10 =
    // 24. A reader that forgets the padding would miss "data". The last case keeps 11 bytes, the
    // 8-byte chunk header and 3 of samples, so one whole sample is left although the header still
    // claims 6 bytes.
    const Case kCases[] = {
        {"data alone", "RIFF" + le32(4 + 14) + "WAVE" + data, {0.5f, -1.0f, 1.0f / 32768.0f}},
        {"after another chunk",
         "RIFF" + le32(4 + 24) + "WAVE" + "LIST" + le32(1) + std::string("x\0", 2) + data,
         {0.5f, -1.0f, 1.0f / 32768.0f}},
        {"cut inside its second sample",
         "RIFF" + le32(4 + 14) + "WAVE" + data.substr(0, 11),
         {0.5f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto sound = decode_sound_bytes(c.bytes);
        ASSERT_TRUE(sound.ok()) << sound.error();
        EXPECT_EQ(sound->channels, 1);
        EXPECT_EQ(sound->sample_rate, 44100u);
        EXPECT_EQ(sound->samples, c.expected);
    }
}

TEST(SoundDecode, OggVorbisDecodesToTheEncodedTone) {
    const std::vector<float> tone = sine_frames(2, 22050, 22050, 441.0f, 0.5f);
    const auto sound = decode_sound_bytes(ogg_bytes(tone, 2, 22050));
    ASSERT_TRUE(sound.ok()) << sound.error();
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sample_rate, 22050u);
    // The count must match exactly, even with a lossy codec: the decoder returns as many frames as
    // were encoded, with no padding at the end.
    ASSERT_EQ(sound->samples.size(), tone.size());
    // A lossy codec: the peak and the error stay small.
    float peak = 0.0f;
    double error = 0.0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        peak = std::max(peak, std::fabs(sound->samples[i]));
        error += std::fabs(sound->samples[i] - tone[i]);
    }
    EXPECT_NEAR(peak, 0.5f, 0.08f);
    // This is the mean absolute error per sample, and it also catches a shift in time. The tone
    // repeats every 50 frames (22050 / 441), so being one frame off would already give about 0.04.
    EXPECT_LT(error / double(tone.size()), 0.02);
}

// Valid headers without audio are a success with no samples, and the rate and channels are still
// known. Callers must be ready for an empty sound.
TEST(SoundDecode, OggWithHeadersAndNoAudioIsEmpty) {
    const auto sound = decode_sound_bytes(ogg_bytes({}, 1, 11025));
    ASSERT_TRUE(sound.ok()) << sound.error();
    EXPECT_TRUE(sound->samples.empty());
    EXPECT_EQ(sound->sample_rate, 11025u);
    EXPECT_EQ(sound->channels, 1);
}

TEST(SoundDecode, BrokenFilesGiveOneClearMessage) {
    const std::string ogg = ogg_bytes(sine_frames(1, 22050, 4000, 300.0f, 0.5f), 1, 22050);
    const std::string wav = test::wav_bytes(sine_frames(1, 22050, 4000, 300.0f, 0.5f), 1, 22050);
    std::string corrupt_header = ogg;
    // The first 60 bytes stay as they were, so the file is still taken for Ogg and the fault comes
    // up inside the Vorbis decoder.
    for (std::size_t i = 60; i < 200; ++i) {
        corrupt_header[i] = char(corrupt_header[i] ^ 0x5a);
    }
    std::string wav_bad_format = wav;
    // The tag lies at byte 20, after 12 bytes of RIFF header and 8 of chunk header. The length 2
    // is given because the second byte is zero and would otherwise end the string.
    wav_bad_format.replace(20, 2, "\x55\x00", 2);  // an unknown format tag
    struct Case {
        const char* what;
        std::string bytes;
        const char* message_start;
    };
    const Case kCases[] = {
        {"3 bytes", "Ogg", "unknown audio format (expected Ogg Vorbis or RIFF WAVE)"},
        {"RIFF of 11 bytes", "RIFF\x04\0\0\0WAV",
         "unknown audio format (expected Ogg Vorbis or RIFF WAVE)"},
        {"Ogg cut before the setup header", ogg.substr(0, 100), "vorbis: Ogg decode problem"},
        {"Ogg magic alone", "OggS", "vorbis: Ogg decode problem"},
        {"Ogg header bytes flipped", corrupt_header, "vorbis: "},
        {"WAV header alone", wav.substr(0, 12), "wav: "},
        {"WAV of an unknown format tag", wav_bad_format, "wav: "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto sound = decode_sound_bytes(c.bytes);
        ASSERT_FALSE(sound.ok());
        // rfind from position 0 finds a match only at the very start, so this is a test for a
        // prefix. The next check makes sure that some text follows it.
        EXPECT_EQ(sound.error().rfind(c.message_start, 0), 0u) << sound.error();
        EXPECT_GT(sound.error().size(), std::string_view("vorbis: ").size());
    }
}

TEST(SoundDecode, TruncatedAudioEndsEarlyOrFailsButNeverCrashes) {
    const std::string ogg = ogg_bytes(sine_frames(2, 22050, 22050, 300.0f, 0.5f), 2, 22050);
    const std::string wav = test::wav_bytes(sine_frames(2, 22050, 2000, 300.0f, 0.5f), 2, 22050);
    // The cuts go up in eighths of the file. An early one may lose the headers and fail, a later
    // one may give a shorter sound; both are accepted, but a success has to hold whole stereo
    // frames.
    for (std::size_t cut = ogg.size() / 8; cut < ogg.size(); cut += ogg.size() / 8) {
        SCOPED_TRACE(cut);
        const auto sound = decode_sound_bytes(ogg.substr(0, cut));
        if (sound.ok()) {
            EXPECT_LT(sound->samples.size(), 22050u * 2);
            EXPECT_EQ(sound->samples.size() % 2, 0u);
        } else {
            EXPECT_EQ(sound.error().rfind("vorbis: ", 0), 0u) << sound.error();
        }
    }
    // A WAV file cut in its data reads the whole frames that are there.
    const auto cut_wav = decode_sound_bytes(wav.substr(0, wav.size() - 1001));
    ASSERT_TRUE(cut_wav.ok()) << cut_wav.error();
    // The full file has 2000 frames of 2 channels, 4000 samples. Cutting an odd number of bytes
    // must not leave half a frame, or left and right would no longer pair up.
    EXPECT_LT(cut_wav->samples.size(), 4000u);
    EXPECT_EQ(cut_wav->samples.size() % 2, 0u);
}

// Unlike a file that simply stops, damage with more data after it is an error for the whole sound:
// no samples from before the fault are returned.
TEST(SoundDecode, PagesDamagedInTheAudioReportAnOggFault) {
    std::string ogg = ogg_bytes(sine_frames(1, 22050, 22050, 300.0f, 0.5f), 1, 22050);
    // Far into the audio pages: the page checksum fails and data is lost.
    for (std::size_t i = ogg.size() / 2; i < ogg.size() / 2 + 64; ++i) {
        ogg[i] = char(ogg[i] ^ 0xff);
    }
    const auto sound = decode_sound_bytes(ogg);
    ASSERT_FALSE(sound.ok());
    EXPECT_EQ(sound.error(), "vorbis: Ogg decode problem");
}

class SoundFileTest : public test::TempDirTest {};

TEST_F(SoundFileTest, LoadAndStreamPutThePathBeforeTheMessage) {
    const auto missing = load_sound_file(dir_ / "none.ogg");
    ASSERT_FALSE(missing.ok());
    // A file that can't be opened gives the system's own error text after the path, without a
    // decoder name.
    EXPECT_EQ(missing.error(), (dir_ / "none.ogg").string() + ": No such file or directory");

    test::write_file(dir_ / "text.ogg", "hello there");
    const auto text = load_sound_file(dir_ / "text.ogg");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), (dir_ / "text.ogg").string() +
                                ": unknown audio format (expected Ogg Vorbis or RIFF WAVE)");

    const auto no_stream = open_vorbis_stream(dir_ / "none.ogg");
    ASSERT_FALSE(no_stream.ok());
    EXPECT_EQ(no_stream.error(), (dir_ / "none.ogg").string() + ": No such file or directory");

    test::write_file(dir_ / "a.wav", test::wav_bytes({0.5f}, 1, 8000));
    // Streaming is for Vorbis only. This WAV file is well formed, yet it is refused, and the
    // message carries both prefixes, path first.
    const auto wav_stream = open_vorbis_stream(dir_ / "a.wav");
    ASSERT_FALSE(wav_stream.ok());
    EXPECT_EQ(wav_stream.error().rfind((dir_ / "a.wav").string() + ": vorbis: ", 0), 0u)
        << wav_stream.error();
}

TEST_F(SoundFileTest, StreamReadsTheSameSamplesAsTheWholeDecode) {
    const std::string ogg = ogg_bytes(sine_frames(2, 22050, 10000, 300.0f, 0.5f), 2, 22050);
    test::write_file(dir_ / "tone.ogg", ogg);
    const auto whole = decode_sound_bytes(ogg);
    ASSERT_TRUE(whole.ok());
    auto stream = open_vorbis_stream(dir_ / "tone.ogg");
    ASSERT_TRUE(stream.ok()) << stream.error();
    EXPECT_EQ((*stream)->sample_rate(), 22050u);
    EXPECT_EQ((*stream)->channels(), 2);
    std::vector<std::int16_t> samples;
    // read_samples appends to the vector, so the whole file gathers in it. A result of false means
    // the end, and an error is separate from that.
    for (;;) {
        auto more = (*stream)->read_samples(samples);
        ASSERT_TRUE(more.ok()) << more.error();
        if (!*more) {
            break;
        }
    }
    ASSERT_EQ(samples.size(), whole->samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Equality without tolerance means that the whole decode also goes through 16-bit samples.
        // Changing only one of the two paths to float output would break this.
        ASSERT_EQ(float(samples[i]) / 32768.0f, whole->samples[i]) << i;
    }
}

}  // namespace
}  // namespace kr::audio
