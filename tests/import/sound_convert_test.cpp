/*
 * Tests the path of a sound from its source bytes to the file an import writes. The first tests
 * cover the steps in memory: decoding WAV and Ogg to one channel, writing 16-bit WAV, and mixing
 * by a filter graph to a peak or loudness level. The SoundEntry tests then run convert_sound_entry
 * on a temporary output folder, with a shell script standing in for ffmpeg or with none. They
 * follow its order of attempts: the encoder, then the built-in mixer, then a plain copy of the
 * first source, with a warning that tells which fallback was taken. A cancelled import stops at
 * the encoder and tries neither fallback.
 */
#include "import/sound_convert.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#endif

#include "audio/decode.h"
#include "import/import_options.h"
#include "import/import_run.h"
#include "import/mapping.h"
#include "support/scoped_env.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "support/test_tones.h"

namespace kr::import {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Little-endian fields and RIFF chunks, for WAV files laid out by hand.
std::string le(std::uint32_t value, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k) {
        // Lowest byte first: 44100 is 0xAC44, so le(44100, 4) gives 44 AC 00 00.
        out.push_back(static_cast<char>((value >> (8 * k)) & 0xff));
    }
    return out;
}

std::string i16s(const std::vector<int>& samples) {
    std::string out;
    for (const int s : samples) {
        // The casts keep the two's complement pattern: -16384 becomes 0xC000 and goes out as 00
        // C0.
        out += le(static_cast<std::uint16_t>(static_cast<std::int16_t>(s)), 2);
    }
    return out;
}

// A chunk whose size field says `declared` (its body's length unless given);
// an odd body gets its pad byte.
std::string chunk(std::string_view id, const std::string& body,
                  std::optional<std::uint32_t> declared = std::nullopt) {
    std::string out(id);
    out += le(declared.value_or(static_cast<std::uint32_t>(body.size())), 4);
    out += body;
    // The size field does not count the pad byte: "abc" gets size 3 and takes 4 bytes after the
    // header. With a declared size nothing is added, so a case can claim more bytes than the file
    // holds.
    if (!declared && body.size() % 2 == 1) {
        out.push_back('\0');
    }
    return out;
}

std::string fmt_chunk(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    // Bytes per frame: 2 channels of 16 bits give 4, and at 22050 Hz a byte rate of 88200. With 0
    // channels both fields are 0, which the reader has to accept.
    const std::uint32_t align = channels * (bits / 8u);
    return chunk("fmt ", le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) +
                             le(align, 2) + le(bits, 2));
}

std::string riff(const std::string& chunks) {
    // The RIFF size counts the form name WAVE and the chunks, but not its own 8-byte header.
    return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// The 16-bit samples of a WAV file the mixer wrote (its data chunk at 44).
std::vector<int> wav_samples(const std::string& wav) {
    std::vector<int> out;
    // The bound at + 1 leaves out an odd last byte, and a file of 44 bytes or fewer gives no
    // samples.
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
        // The narrowing to 16 bits restores the sign: the bytes 00 80 join to 32768 and become
        // -32768.
        out.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) |
                                                static_cast<std::uint8_t>(wav[at + 1]) << 8));
    }
    return out;
}

std::string mono_wav(const std::vector<float>& samples, std::uint32_t rate = 44100) {
    return write_wav(AudioClip{samples, rate});
}

TEST(DecodeAudioFile, ReadsWavFilesByTheirChunks) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<float> samples;
        std::uint32_t rate;
    };
    // In the cut data case the chunk claims 1000 bytes but has 6; a stereo frame takes 4, so one
    // frame is read and the lone sample 5 is dropped. In the short fmt case the 2 channels and
    // 8000 Hz are ignored as well, so the two samples stay separate at 44100 Hz.
    const Case kCases[] = {
        {"stereo frames become their mean",
         riff(fmt_chunk(2, 22050, 16) + chunk("data", i16s({16384, 0, -32768, -32768, 100, -100}))),
         {0.25f, -1.0f, 0.0f},
         22050},
        {"without fmt: one channel at 44100 Hz",
         riff(chunk("data", i16s({16384, -16384, 1}))),
         {0.5f, -0.5f, 1.0f / 32768},
         44100},
        {"an odd chunk is padded to the next even offset",
         riff(chunk("LIST", "abc") + fmt_chunk(1, 8000, 16) + chunk("data", i16s({8192}))),
         {0.25f},
         8000},
        {"data cut at the file end and to whole frames",
         riff(fmt_chunk(2, 44100, 16) + chunk("data", i16s({16384, 16384, 5}), 1000)),
         {0.5f},
         44100},
        {"0 channels count as 1",
         riff(fmt_chunk(0, 44100, 16) + chunk("data", i16s({-8192}))),
         {-0.25f},
         44100},
        {"a fmt chunk shorter than 16 bytes is passed over",
         riff(chunk("fmt ", le(1, 2) + le(2, 2) + le(8000, 4)) + chunk("data", i16s({8192, 0}))),
         {0.25f, 0.0f},
         44100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Result<AudioClip> clip = decode_audio_file(c.bytes);
        ASSERT_TRUE(clip.ok()) << clip.error();
        // Exact comparison works because the expected values are whole multiples of 1/32768, which
        // a float holds without rounding.
        EXPECT_EQ(clip->samples, c.samples);
        EXPECT_EQ(clip->sample_rate, c.rate);
    }
}

TEST(DecodeAudioFile, RefusesWhatItCannotRead) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // The 24-bit case has an empty data chunk and still reports the sample size, not the lack of
    // data. The RIFF headers with NULs need the s suffix, because a plain literal would end at the
    // first one and no longer reach the form name.
    const Case kCases[] = {
        {"only a fmt chunk", riff(fmt_chunk(1, 44100, 16)), "WAV: no data"},
        {"no chunk at all", riff(""), "WAV: no data"},
        // Walked in 32 bits, the odd size and its pad byte would wrap the next
        // offset round to the data chunk after it.
        {"a chunk size near 2^32", riff(chunk("JUNK", "", 0xffffffffu) + chunk("data", i16s({1}))),
         "WAV: no data"},
        {"a chunk header cut off", riff(fmt_chunk(1, 44100, 16) + "dat"), "WAV: no data"},
        {"8-bit samples", riff(fmt_chunk(1, 44100, 8) + chunk("data", "\x80\x80")),
         "WAV: 8-bit samples are not supported"},
        {"24-bit samples", riff(fmt_chunk(1, 44100, 24) + chunk("data", "")),
         "WAV: 24-bit samples are not supported"},
        {"neither Ogg nor WAV", "ID3 something",
         "unknown audio format (expected Ogg Vorbis or WAV)"},
        {"a RIFF header too short for WAVE", "RIFF\4\0\0\0WAV"s,
         "unknown audio format (expected Ogg Vorbis or WAV)"},
        {"a RIFF file of another form", "RIFF\4\0\0\0AVI LIST"s,
         "unknown audio format (expected Ogg Vorbis or WAV)"},
        {"empty", "", "unknown audio format (expected Ogg Vorbis or WAV)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Result<AudioClip> clip = decode_audio_file(c.bytes);
        ASSERT_FALSE(clip.ok());
        EXPECT_EQ(clip.error(), c.error);
    }
}

TEST(DecodeAudioFile, StereoOggBecomesTheMeanOfItsChannels) {
    // Left a 440 Hz sine, right 880 Hz: the mean is neither channel.
    const std::string ogg = test::ogg_bytes(test::sine_frames(2, 32000, 3200, 440, 0.5f), 2, 32000);
    // Vorbis is lossy, so the expected means can't be taken from the sine itself. The same bytes
    // are decoded with both channels kept, and the means are worked out from that.
    const Result<audio::SoundBuffer> both = audio::decode_sound_bytes(ogg);
    ASSERT_TRUE(both.ok()) << both.error();
    ASSERT_EQ(both->channels, 2);
    const Result<AudioClip> clip = decode_audio_file(ogg);
    ASSERT_TRUE(clip.ok()) << clip.error();
    EXPECT_EQ(clip->sample_rate, 32000u);
    // Checked before the loop, which reads two interleaved values for each frame.
    ASSERT_EQ(clip->samples.size() * 2, both->samples.size());
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        const float mean = (both->samples[2 * i] + both->samples[2 * i + 1]) / 2;
        ASSERT_EQ(clip->samples[i], mean) << "frame " << i;
    }

    const Result<AudioClip> broken = decode_audio_file("OggS and then nothing of Vorbis");
    ASSERT_FALSE(broken.ok());
    // Only the prefix is pinned, as rfind from position 0 matches just at the start; the rest of
    // the message may vary.
    EXPECT_EQ(broken.error().rfind("vorbis: ", 0), 0u) << broken.error();
}

TEST(WriteWav, WritesTheHeaderAndRoundsClampedSamples) {
    // A sample whose product with 32767 is exactly 2.5 in 32-bit floats.
    float half = 2.5f / 32767.0f;
    // The division rounds, so the product may miss 2.5 by a little. The loop moves one float at a
    // time towards it, and the check after it stops the test if 64 steps were not enough.
    for (int step = 0; step < 64 && half * 32767.0f != 2.5f; ++step) {
        half = std::nextafter(half, half * 32767.0f < 2.5f ? 1.0f : 0.0f);
    }
    ASSERT_EQ(half * 32767.0f, 2.5f);
    // The exact half tells the rounding rules apart: 2.5 becomes 3 here, where rounding to even
    // would give 2. NaN passes neither clamp comparison and must still come out as a defined
    // value, 0.
    const std::vector<float> samples = {
        0.0f, 1.5f, -1.5f, 1.0f, -1.0f, half, -half, std::numeric_limits<float>::quiet_NaN()};
    // The 8 samples take 16 bytes. The RIFF size adds 36 to that: 4 for WAVE, 24 for the fmt chunk
    // with its header and 8 for the data header.
    const std::string expected =
        std::string("RIFF") + le(36 + 16, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
        le(44100, 4) + le(88200, 4) + le(2, 2) + le(16, 2) + "data" + le(16, 4) +
        // Beyond 1 and below -1 clamp to +-32767; halves go away from zero.
        i16s({0, 32767, -32767, 32767, -32767, 3, -3, 0});
    EXPECT_EQ(write_wav(AudioClip{samples, 44100}), expected);
}

TEST(MixAndLevel, BringsTheMixToItsLevel) {
    const std::string half_peak = mono_wav({0.5f, -0.25f});
    // M = 20 log10(0.5) = -6.0206 dB; F = 10^((-6 + 6.0206) / 20) = 1.00237.
    const double factor = std::pow(10.0, (-6.0 - 20.0 * std::log10(0.5)) / 20.0);
    // Ties the formula to the rounded factor used in the sample figures below.
    EXPECT_NEAR(factor, 1.0024, 1e-4);
    const std::string sources[] = {half_peak};
    const Result<std::string> peak = mix_and_level(sources, "[0:a]anull[out]", how::Peak{-6.0f});
    ASSERT_TRUE(peak.ok()) << peak.error();
    // 0.5 x 1.00237 x 32767 = 16422.4; -0.25 x 1.00237 x 32767 = -8211.2.
    EXPECT_EQ(wav_samples(*peak), (std::vector<int>{16422, -8211}));

    // Silence has no finite level, since the logarithm of 0 is minus infinity. A gain derived from
    // it must not reach the samples; the same number of zeros has to come back.
    const std::string silence[] = {mono_wav(std::vector<float>(4410, 0.0f))};
    const Result<std::string> quiet = mix_and_level(silence, "[0:a]anull[out]", how::Lufs{-13.0f});
    ASSERT_TRUE(quiet.ok()) << quiet.error();
    EXPECT_EQ(wav_samples(*quiet), std::vector<int>(4410, 0));

    // A loud target drives the sine past full scale: clamped, not wrapped.
    const std::string sine[] = {mono_wav(test::sine_frames(1, 44100, 44100, 1000, 0.1f))};
    const Result<std::string> loud = mix_and_level(sine, "[0:a]anull[out]", how::Lufs{10.0f});
    ASSERT_TRUE(loud.ok()) << loud.error();
    const std::vector<int> clamped = wav_samples(*loud);
    // Both limits are checked because full scale is symmetric here: a lowest sample of -32768
    // would fail too.
    EXPECT_EQ(*std::max_element(clamped.begin(), clamped.end()), 32767);
    EXPECT_EQ(*std::min_element(clamped.begin(), clamped.end()), -32767);
}

TEST(MixAndLevel, ResamplesTheMixTo44100) {
    const std::string sources[] = {mono_wav(std::vector<float>(10, 0.25f), 22050)};
    const Result<std::string> wav = mix_and_level(sources, "[0:a]anull[out]", how::Peak{-6.0f});
    ASSERT_TRUE(wav.ok()) << wav.error();
    // In the 44-byte header the sample rate stands at offset 24 and the byte rate at 28, at 2
    // bytes a sample.
    EXPECT_EQ(wav->substr(24, 8), le(44100, 4) + le(88200, 4));
    // Doubling the rate from 22050 turns 10 samples into 20, so the sound keeps its length.
    EXPECT_EQ(wav_samples(*wav).size(), 20u);
}

TEST(MixAndLevel, GivesTheFirstFault) {
    struct Case {
        const char* filter;
        std::vector<std::string> sources;
        const char* error;
    };
    // In the second case the first source is good and the second is not. The decoder's message
    // comes through unchanged, without the position of the source.
    const Case kCases[] = {
        {"[1:a]anull[out]", {mono_wav({0.1f})}, "filter graph: no stream [1:a]"},
        {"[0:a][1:a]amix[out]",
         {mono_wav({0.1f}), "not a sound"},
         "unknown audio format (expected Ogg Vorbis or WAV)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.filter);
        const Result<std::string> wav = mix_and_level(c.sources, c.filter, how::Lufs{-13.0f});
        ASSERT_FALSE(wav.ok());
        EXPECT_EQ(wav.error(), c.error);
    }
}

#ifdef _WIN32
// Why the tests of a fake ffmpeg are skipped on Windows.
constexpr const char* kFakeFfmpegIsAShellScript =
    "the fake ffmpeg is a /bin/sh script, which a Windows program cannot start";
#endif

// Entries of a run whose output directory is the test's folder "out".
class SoundEntry : public test::TempDirTest {
protected:
    // The base class has to run first, as it provides dir_. Tests change options_ after run_ is
    // built and then pass run_ alone, so they count on the run seeing the options as they are at
    // the time of the call.
    void SetUp() override {
        TempDirTest::SetUp();
        out_ = dir_ / "out";
        fs::create_directories(out_ / "sound");
        options_ = std::make_unique<ImportOptions>(new_import_options(dir_ / "install", out_));
        // Shared and atomic because the cancel test sets it from a second thread while the
        // conversion runs.
        options_->cancel = std::make_shared<std::atomic<bool>>(false);
        run_ = std::make_unique<ImportRun>(new_import_run(*options_, mapping_));
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a changed PATH would carry the fake
        // program over into later tests.
        if (old_path_) {
            test::set_env_variable("PATH", *old_path_);
        }
        TempDirTest::TearDown();
    }

    // A /bin/sh script named ffmpeg in a folder put first on PATH for this
    // test.
    void fake_ffmpeg(const std::string& body) {
        const fs::path bin = dir_ / "bin";
        fs::create_directories(bin);
        write(bin / "ffmpeg", "#!/bin/sh\n" + body);
        // Without the execute permission the script could not be started as a program.
        fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
        // Saved on the first call only. A test that installs several fakes in a loop would
        // otherwise save a PATH that already has the bin folder in it, and TearDown would put that
        // back.
        if (!old_path_) {
            const char* path = std::getenv("PATH");
            old_path_ = path != nullptr ? path : "";
        }
        // The old PATH stays behind the new folder because the scripts call programs such as cat,
        // mv and sleep.
        test::set_env_variable("PATH", bin.string() + ':' + *old_path_);
    }

    // A fake that writes its arguments, one a line, to "measure" for the
    // measuring run (the one whose last argument is "-") and to "encode" for
    // the other; the measuring run prints the file "stderr" on standard
    // error, the encoding run writes "OggS fake" to its output file.
    void recording_ffmpeg(const std::string& stderr_text, int exit_code = 0) {
        // The text goes through a file, so quotes, tabs and CR in it need no shell quoting.
        write(dir_ / "stderr", stderr_text);
        const std::string d = dir_.string();
        // The log is emptied before the arguments are written, so when a test runs several cases
        // lines() gives the latest run only. The exit code is for the measuring run; the encoding
        // run ends with the status of its last printf.
        fake_ffmpeg(
            "for a; do last=$a; done\n"
            "if [ \"$last\" = - ]; then log=\"" +
            d + "/measure\"; else log=\"" + d +
            "/encode\"; fi\n"
            ": > \"$log\"\n"
            "for a; do printf '%s\\n' \"$a\" >> \"$log\"; done\n"
            "if [ \"$last\" = - ]; then cat \"" +
            d + "/stderr\" >&2; exit " + std::to_string(exit_code) +
            "; fi\n"
            "printf 'OggS fake' > \"$last\"\n");
    }

    // A final newline adds no empty line: "a\nb\n" gives a and b. An empty argument in the middle
    // would be kept as an empty string.
    std::vector<std::string> lines(const std::string& name) {
        std::vector<std::string> out;
        std::string text = read(dir_ / name);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            // If no newline is left, end is npos and the count becomes huge; substr cuts it to the
            // rest of the text.
            out.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }

    fs::path out_;
    // run_ is built from options_ and mapping_ and is declared after both, so it is destroyed
    // before them.
    Mapping mapping_;
    std::unique_ptr<ImportOptions> options_;
    std::unique_ptr<ImportRun> run_;
    // Empty until fake_ffmpeg changes PATH, which is how TearDown knows whether there is anything
    // to restore.
    std::optional<std::string> old_path_;
};

TEST_F(SoundEntry, WithoutFfmpegTheMappedSoundsAreMixedToWav) {
    // Entries read their sources from the output folder, so the real sounds are put there first.
    fs::copy(fs::path(KR_DEV_ASSETS_DIR) / "sound", out_ / "sound",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // An empty name means that no encoder is tried at all.
    options_->ffmpeg = "";
    // The entries are taken from this mapping and handed over one by one; the run itself still
    // holds the fixture's empty one.
    const Mapping mapping = builtin_mapping();
    std::size_t mixed = 0;
    for (const Entry& entry : mapping.files) {
        const auto* sound = std::get_if<how::Sound>(&entry.how);
        if (sound == nullptr) {
            continue;
        }
        SCOPED_TRACE(entry.asset);
        const Status made = convert_sound_entry(*run_, entry.asset, *sound);
        ASSERT_TRUE(made.ok()) << made.error();
        ++mixed;
        const std::string wav = read(out_ / entry.asset);
        ASSERT_GT(wav.size(), 44u);
        // The asset keeps its .ogg name although the bytes are WAV, so a reader has to tell the
        // format by content, as decode_audio_file does.
        EXPECT_TRUE(entry.asset.ends_with(".ogg"));
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 4), "WAVE");
        // A peak can be read straight off the samples. Loudness would need a meter, so entries
        // with that level get the header checks only.
        if (const auto* peak = std::get_if<how::Peak>(&sound->level)) {
            const std::vector<int> samples = wav_samples(wav);
            int top = 0;
            for (const int s : samples) {
                top = std::max(top, std::abs(s));
            }
            // The writer scales by 32767, so that is full scale here; the tolerance leaves room
            // for rounding to 16 bits.
            EXPECT_NEAR(20 * std::log10(top / 32767.0), peak->value, 0.01);
        }
    }
    // Also keeps the test from passing when the loop finds no sound entry.
    EXPECT_EQ(mixed, 4u);
    // Said once for the import, in the player's words, naming no program.
    EXPECT_EQ(run_->warnings, std::vector<std::string>{std::string(kMixedByKorvel)});
    EXPECT_EQ(run_->written, 4u);
}

TEST_F(SoundEntry, AProgramThatCannotStartIsNamedInTheWarning) {
#ifdef _WIN32
    GTEST_SKIP() << kFakeFfmpegIsAShellScript;
#endif
    write(out_ / "sound/a.wav", mono_wav({0.25f, -0.25f}));
    write(dir_ / "plain", "#!/bin/sh\nexit 0\n");  // not executable
    struct Case {
        std::string program;
        std::string warning;
    };
    const std::string made = "sound/made.ogg: made by the built-in mixer (";
    // The two paths name a particular program, so a failed start is reported with that path and
    // the system's reason. In all three cases the entry still succeeds and the mixer makes the
    // file.
    const Case kCases[] = {
        // A name that is not installed is no fault: the import's one line.
        {"kr-no-such-encoder", std::string(kMixedByKorvel)},
        {(dir_ / "plain").string(), made + (dir_ / "plain").string() + ": Permission denied)"},
        {(dir_ / "missing").string(),
         made + (dir_ / "missing").string() + ": No such file or directory)"},
    };
    const how::Sound sound{{"sound/a.wav"}, "[0:a]anull[out]", how::Peak{-6.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program);
        // Warnings pile up on the run, so they are emptied to leave just those of this case.
        run_->warnings.clear();
        options_->ffmpeg = c.program;
        ASSERT_TRUE(convert_sound_entry(*run_, "sound/made.ogg", sound).ok());
        EXPECT_EQ(run_->warnings, std::vector<std::string>{c.warning});
        EXPECT_EQ(read(out_ / "sound/made.ogg").substr(0, 4), "RIFF");
    }
}

TEST_F(SoundEntry, TheEncoderMeasuresThenLevelsAndEncodes) {
#ifdef _WIN32
    GTEST_SKIP() << kFakeFfmpegIsAShellScript;
#endif
    struct Case {
        const char* name;
        std::string stderr_text;
        how::Level level;
        const char* volume;
    };
    // The gain is the target minus the measured level. Loudness takes the last "I:" value: -13 -
    // (-19.5) = 6.50, while the -40.0 before it would give 27.00. Peak takes the first max_volume:
    // -6 - (-3.2) = 2.80 below zero, while the later -1.0 would give -5.00.
    const Case kCases[] = {
        // The last "I:" line is the summary; spacing and CR LF line ends vary.
        {"loudness",
         "[Parsed_ebur128_0] t: 0.1 M: -20.0 S: -20.0 I: -30.0 LUFS\r\n"
         "    I:   -40.0 LUFS\r\n"
         "  Integrated loudness:\r\n"
         "    I:\t  -19.5   LUFS  \r\n"
         "    Threshold: -29.6 LUFS\r\n"
         "  Loudness range:\r\n"
         "    LRA:  0.0 LU\r\n",
         how::Lufs{-13.0f}, "volume=6.50dB[o2]"},
        {"peak",
         "[Parsed_volumedetect_1] n_samples: 44100\n"
         "[Parsed_volumedetect_1] mean_volume: -20.1 dB\n"
         "[Parsed_volumedetect_1] max_volume: -3.2 dB\n"
         "[Parsed_volumedetect_1] max_volume: -1.0 dB\n",
         how::Peak{-6.0f}, "volume=-2.80dB[o2]"},
    };
    const std::string filter = "[0:a][1:a]amix=inputs=2[out]";
    // No test step creates the folder "new". The conversion has to, or the script's write to its
    // last argument would fail.
    const std::string out = (out_ / "sound/new/made.ogg").string();
    // The space shows that the arguments reach the program unsplit: a path broken in two would
    // take two lines in the log. Neither source exists, and the fake does not open them, so
    // success here also means the conversion itself asks for no source while the encoder works.
    const std::string a = (out_ / "sound/a b.ogg").string();
    const std::string b = (out_ / "sound/b.wav").string();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        recording_ffmpeg(c.stderr_text);
        const std::uint64_t written = run_->written;
        const how::Sound sound{{"sound/a b.ogg", "sound/b.wav"}, filter, c.level};
        const Status made = convert_sound_entry(*run_, "sound/new/made.ogg", sound);
        ASSERT_TRUE(made.ok()) << made.error();
        // The measuring graph goes on from the filter's [out] label through both meters, whatever
        // level is wanted, and its sound goes to the null output.
        EXPECT_EQ(
            lines("measure"),
            (std::vector<std::string>{"-hide_banner", "-nostdin", "-y", "-i", a, "-i", b,
                                      "-filter_complex", filter + ";[out]ebur128,volumedetect[o2]",
                                      "-map", "[o2]", "-f", "null", "-"}));
        // The encoding run repeats the inputs and the filter, with the gain in place of the
        // meters. It asks for one channel at 44100 Hz, the same form the mixer writes. The order
        // is compared too, and the output path must come last, where the script looks for it.
        EXPECT_EQ(lines("encode"), (std::vector<std::string>{"-hide_banner",
                                                             "-nostdin",
                                                             "-y",
                                                             "-i",
                                                             a,
                                                             "-i",
                                                             b,
                                                             "-filter_complex",
                                                             filter + ";[out]" + c.volume,
                                                             "-map",
                                                             "[o2]",
                                                             "-v",
                                                             "error",
                                                             "-ac",
                                                             "1",
                                                             "-ar",
                                                             "44100",
                                                             "-c:a",
                                                             "libvorbis",
                                                             "-q:a",
                                                             "4",
                                                             "-map_metadata",
                                                             "-1",
                                                             "-fflags",
                                                             "+bitexact",
                                                             out}));
        // These are the script's own bytes, so the mixer did not write over them.
        EXPECT_EQ(read(out), "OggS fake");
        // Two program runs still count as one written file.
        EXPECT_EQ(run_->written, written + 1);
        EXPECT_TRUE(run_->warnings.empty());
    }
}

TEST_F(SoundEntry, AFailedEncoderLeavesTheWorkToTheMixer) {
#ifdef _WIN32
    GTEST_SKIP() << kFakeFfmpegIsAShellScript;
#endif
    write(out_ / "sound/a.wav", mono_wav({0.25f, -0.25f}));
    struct Case {
        const char* stderr_text;
        int exit_code;
        how::Level level;
        const char* reason;
    };
    // The third case prints a good loudness, but a peak level needs max_volume, so it doesn't
    // help. The last one prints just what is needed and exits with 1: the exit status outweighs
    // the output.
    const Case kCases[] = {
        {"no summary\n", 0, how::Lufs{-13.0f}, "sound/made.ogg: ffmpeg ebur128 gave no loudness"},
        {"    I:  loud LUFS\n", 0, how::Lufs{-13.0f},
         "sound/made.ogg: ffmpeg ebur128 gave no loudness"},
        {"    I: -19.5 LUFS\n", 0, how::Peak{-6.0f},
         "sound/made.ogg: ffmpeg volumedetect gave no peak"},
        {"max_volume: x dB\n", 0, how::Peak{-6.0f},
         "sound/made.ogg: ffmpeg volumedetect gave no peak"},
        {"    I: -19.5 LUFS\n", 1, how::Lufs{-13.0f},
         "sound/made.ogg: ffmpeg failed (exit status 1)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stderr_text);
        recording_ffmpeg(c.stderr_text, c.exit_code);
        run_->warnings.clear();
        const how::Sound sound{{"sound/a.wav"}, "[0:a]anull[out]", c.level};
        ASSERT_TRUE(convert_sound_entry(*run_, "sound/made.ogg", sound).ok());
        // The asset is named twice, once by the warning and once inside the encoder's own error,
        // which is quoted whole.
        EXPECT_EQ(run_->warnings,
                  (std::vector<std::string>{std::string("sound/made.ogg: made by the built-in "
                                                        "mixer (") +
                                            c.reason + ")"}));
        // RIFF in place of the fake's OggS shows that the mixer made the file.
        EXPECT_EQ(read(out_ / "sound/made.ogg").substr(0, 4), "RIFF");
    }
}

TEST_F(SoundEntry, WhatTheMixerCannotMakeIsCopiedFromTheFirstSource) {
    options_->ffmpeg = "";
    const std::string eight_bit = riff(fmt_chunk(1, 44100, 8) + chunk("data", "\x80\x90\x70\x80"));
    const std::string sixteen_bit = mono_wav({0.5f});
    struct Case {
        const char* filter;
        std::string first;
        const char* fault;
    };
    // The two cases fail at different steps of the mixer: reading the source, and finding the
    // second stream of the graph when there is one source.
    const Case kCases[] = {
        {"[0:a]anull[out]", eight_bit, "WAV: 8-bit samples are not supported"},
        {"[0:a][1:a]amix[out]", sixteen_bit, "filter graph: no stream [1:a]"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.filter);
        run_->warnings.clear();
        write(out_ / "sound/first.wav", c.first);
        const how::Sound sound{{"sound/first.wav"}, c.filter, how::Lufs{-13.0f}};
        ASSERT_TRUE(convert_sound_entry(*run_, "sound/made.ogg", sound).ok());
        EXPECT_EQ(run_->warnings,
                  (std::vector<std::string>{std::string("sound/made.ogg: ffmpeg not used; ") +
                                            c.fault + "; copied sound/first.wav instead"}));
        // The copy is byte for byte, so neither the filter nor the level has been applied to it.
        EXPECT_EQ(read(out_ / "sound/made.ogg"), c.first);
    }
}

TEST_F(SoundEntry, FailsWithoutAFirstSourceToCopy) {
    options_->ffmpeg = "";
    struct Case {
        how::Sound sound;
        const char* error;
    };
    // With no encoder and nothing to mix, the copy is the last resort. An empty list is reported
    // under the asset's name, while a source that can't be read is reported under its own path
    // with the system's reason.
    const Case kCases[] = {
        {{{}, "[0:a]anull[out]", how::Lufs{-13.0f}}, "sound/made.ogg: no source sounds"},
        {{{"sound/gone.ogg"}, "[0:a]anull[out]", how::Lufs{-13.0f}},
         "sound/gone.ogg: No such file or directory"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.error);
        const Status made = convert_sound_entry(*run_, "sound/made.ogg", c.sound);
        ASSERT_FALSE(made.ok());
        EXPECT_EQ(made.error(), c.error);
        // A failed entry must leave no file behind, not even an empty one.
        EXPECT_FALSE(fs::exists(out_ / "sound/made.ogg"));
    }
}

TEST_F(SoundEntry, CancelKillsTheEncoderAndSkipsTheMixer) {
#ifdef _WIN32
    GTEST_SKIP() << kFakeFfmpegIsAShellScript;
#endif
    write(out_ / "sound/a.wav", mono_wav({0.25f, -0.25f}));
    const fs::path started = dir_ / "started";
    // The id is written to a .part file and then renamed, so "started" appears only once its
    // content is complete. exec puts sleep in place of the shell under the same id; without it the
    // recorded id would be the shell's, and sleep would be a separate child.
    fake_ffmpeg("echo $$ > \"" + started.string() + ".part\"\nmv \"" + started.string() +
                ".part\" \"" + started.string() + "\"\nexec sleep 600\n");
    using Clock = std::chrono::steady_clock;
    Clock::time_point cancelled_at;
    // Cancels only after the script has started, so that the flag meets a running encoder and not
    // one still to be launched.
    std::thread canceller([&] {
        // A guard against waiting for ever, far beyond any machine's start.
        for (long i = 0; i < 50'000'000 && !fs::exists(started); ++i) {
            std::this_thread::yield();
        }
        cancelled_at = Clock::now();
        options_->cancel->store(true);
    });
    const how::Sound sound{{"sound/a.wav"}, "[0:a]anull[out]", how::Lufs{-13.0f}};
    const Status made = convert_sound_entry(*run_, "sound/made.ogg", sound);
    // Taken before the join, so the time waiting for the other thread is not counted.
    const Clock::time_point returned = Clock::now();
    // The join comes before the first ASSERT: leaving the test with the thread still joinable
    // would end the whole program. It also makes cancelled_at ready to read here.
    canceller.join();
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), kImportCancelled);
    // If the wait ran out before the script began, the cancel proved nothing, and there would be
    // no id to read below.
    ASSERT_TRUE(fs::exists(started));
    // The time is printed for information and has no limit, so a slow machine does not fail the
    // test.
    std::printf("[ figure ] cancel to return: %.1f ms\n",
                std::chrono::duration<double, std::milli>(returned - cancelled_at).count());
    // The child was killed and reaped: its id names no process, not even a
    // zombie.
#ifndef _WIN32
    const auto child = static_cast<pid_t>(std::stol(read(started)));
    // Signal 0 sends nothing and only asks whether the process exists. For a zombie it would still
    // succeed, so ESRCH shows that the child was waited for as well as killed.
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
#endif
    // The mixer did not run.
    EXPECT_FALSE(fs::exists(out_ / "sound/made.ogg"));
    // A cancel is not a failed encoder, so it gives no warning about a fallback.
    EXPECT_TRUE(run_->warnings.empty());
}

}  // namespace
}  // namespace kr::import
