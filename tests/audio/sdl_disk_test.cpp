// A real run of the sound output: SDL's disk driver stands in for the sound
// card and writes what the device would play to a raw file, and sox measures
// its level.
#include "audio/audio_interface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio_fixture.h"

namespace kr::audio {
namespace {

#ifdef _WIN32
TEST(SdlDiskOutput, TheDeviceFilePlaysTheMixAtItsPredictedLevel) {
    GTEST_SKIP() << "sox measures the device file through a POSIX shell's pipe (popen), which "
                    "a Windows program has none of";
}
#else
std::string run_command(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        ::pclose(pipe);
    }
    return out;
}

// The number after `label` in sox's stat report.
double stat_value(const std::string& report, const std::string& label) {
    const std::size_t at = report.find(label);
    if (at == std::string::npos) {
        return -1.0;
    }
    return std::strtod(report.c_str() + report.find(':', at) + 1, nullptr);
}

class SdlDiskOutput : public test::AudioTest {};

TEST_F(SdlDiskOutput, TheDeviceFilePlaysTheMixAtItsPredictedLevel) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "sox is not installed: the level of the disk output cannot be measured";
    }
    const std::filesystem::path raw = dir_ / "device.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);  // write as fast as the mix runs

    // Half a second of a 1 kHz sine at 0.8, played at volume 0.5 and master
    // gain 0.5: a peak of 0.2 and an RMS of 0.2 / sqrt(2) on both channels.
    put("s/tone.wav",
        test::wav_float_bytes(test::sine_frames(1, 48000, 24000, 1000.0f, 0.8f), 1, 48000));
    std::unique_ptr<AudioBackend> audio = create_audio_backend(index(), true);
    audio->register_definitions("SoundDescDef", "Half", {{"volume", "0.5"}});
    audio->register_definitions("SoundDef", "Tone",
                                {{"file", "s/tone.wav"}, {"description", "Half"}});
    audio->set_listener_gain(1, 0.5f);
    // Started before the device, so that its first buffer holds the start.
    ASSERT_NE(audio->play_profile("Tone", std::nullopt), 0u);
    ASSERT_TRUE(audio->open_output());
    const std::vector<std::string> messages = audio->update();
    ASSERT_TRUE(messages.empty()) << messages.front();
    const std::string renderer = audio->get_string("AL_RENDERER");
    unsigned rate = 0;
    unsigned channels = 0;
    ASSERT_EQ(
        std::sscanf(renderer.c_str() + renderer.rfind('('), "(%u Hz, %u ch)", &rate, &channels), 2)
        << renderer;

    // The device thread plays the tone to its end; a bound in real time
    // keeps a stuck device from hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (audio->voice_count() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(audio->voice_count(), 0u) << "the device never played the tone to its end";
    audio->close_output();
    audio.reset();
    ::unsetenv("SDL_AUDIODRIVER");

    ASSERT_TRUE(std::filesystem::exists(raw));
    EXPECT_GE(std::filesystem::file_size(raw), std::uintmax_t(rate) * channels * 4 / 2);
    for (unsigned channel = 1; channel <= std::min(channels, 2u); ++channel) {
        SCOPED_TRACE(channel);
        // From the tone's first sample: the driver writes silence while the
        // device is open but not yet playing, more of it on a busy machine.
        const std::string report =
            run_command("sox -t raw -r " + std::to_string(rate) + " -e floating-point -b 32 -c " +
                        std::to_string(channels) + " '" + raw.string() + "' -n remix " +
                        std::to_string(channel) + " silence 1 1s 0.1% trim 0 0.45 stat 2>&1");
        EXPECT_NEAR(stat_value(report, "Maximum amplitude"), 0.2, 0.005) << report;
        EXPECT_NEAR(stat_value(report, "RMS     amplitude"), 0.2 / std::sqrt(2.0), 0.005) << report;
    }
}

#endif

}  // namespace
}  // namespace kr::audio
