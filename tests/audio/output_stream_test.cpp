/*
 * Tests the path from a shared Mixer to a device stream, with a fake device in place of real
 * hardware. Each test sets the fields of the FakeDeviceState to choose a format or a failure,
 * opens a stream with open_output_stream, and pulls samples as a device would. The state is shared
 * between the fake and the test, so the test can look at the callbacks the stream installed and
 * see them go when it is dropped. One test calls output_callback directly to compare sample
 * formats.
 */
#include "audio/output_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio_fixture.h"
#include "support/fake_audio_device.h"

namespace kr::audio {
namespace {

class OutputStreams : public test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        shared = std::make_shared<SharedMixer>(44100, database(), clock);
    }

    // A voice that holds the stereo frame (left, right) for a while.
    void play_frame(float left, float right) {
        put("s/frame.wav", test::wav_float_bytes(constant_frames({left, right}, 4000), 2, 44100));
        // The mixer is shared with the output callback, so it is changed under its mutex.
        std::lock_guard<std::mutex> lock(shared->mutex);
        // The index is taken again because the file was written after SetUp built the database,
        // and a name missing from the index does not resolve.
        shared->mixer.database.files = index();
        ASSERT_TRUE(register_definition(shared->mixer.database, "SoundDef", "F",
                                        {{"file", "s/frame.wav"}}));
        // A failed ASSERT in a helper leaves the helper, not the test that called it.
        ASSERT_TRUE(play_profile(shared->mixer, "F", std::nullopt).ok());
    }

    std::shared_ptr<test::FakeDeviceState> device = std::make_shared<test::FakeDeviceState>();
    std::shared_ptr<SharedMixer> shared;
};

// The failures are set in the order the steps run: finding a device, reading its config, building
// the stream, starting it. Each earlier error is cleared first, as it would otherwise hide the
// next one.
TEST_F(OutputStreams, OpeningFailsWithOneTextPerStep) {
    test::FakeAudioDevice fake(device);
    device->has_output = false;
    device->host = "Wasapi";
    EXPECT_EQ(open_output_stream(fake, shared).error(), "no audio output device (host Wasapi)");
    device->has_output = true;
    device->config_error = "busy";
    EXPECT_EQ(open_output_stream(fake, shared).error(), "audio device Speakers: busy");
    device->config_error.reset();
    device->name.reset();
    device->build_error = "no stream";
    EXPECT_EQ(open_output_stream(fake, shared).error(), "audio device <unknown>: no stream");
    device->build_error.reset();
    device->play_error = "will not start";
    EXPECT_EQ(open_output_stream(fake, shared).error(), "audio device <unknown>: will not start");
    EXPECT_FALSE(device->data);  // the stream that did not start was dropped
}

TEST_F(OutputStreams, AnUnsupportedFormatFailsAfterTheRateIsTaken) {
    test::FakeAudioDevice fake(device);
    device->config = {2, 22050, SampleFormat::u8};
    EXPECT_EQ(open_output_stream(fake, shared).error(),
              "audio device Speakers: unsupported sample format u8");
    // The shared mixer began at 44100, so the new rate shows that it is set before the format is
    // refused, and it stays set although no stream was built.
    EXPECT_EQ(shared->mixer.output_rate, 22050u);
    EXPECT_EQ(device->streams_built, 0);
}

TEST_F(OutputStreams, OneChannelGetsTheMeanAndExtraChannelsSilence) {
    play_frame(0.5f, -0.25f);
    test::FakeAudioDevice fake(device);
    device->config = {1, 48000, SampleFormat::f32};
    auto mono = open_output_stream(fake, shared);
    ASSERT_TRUE(mono.ok()) << mono.error();
    EXPECT_EQ(mono->device_name, "Speakers");
    EXPECT_EQ(mono->sample_rate, 48000u);
    EXPECT_EQ(shared->mixer.output_rate, 48000u);
    EXPECT_TRUE(device->playing);
    // The mean of 0.5 and -0.25 is 0.125. The voice holds a constant value, so going from 44100 to
    // 48000 Hz does not alter it.
    EXPECT_EQ(device->pull<float>(3), (std::vector<float>{0.125f, 0.125f, 0.125f}));
    mono->stream.reset();
    EXPECT_FALSE(device->data);

    device->config = {6, 48000, SampleFormat::u16};
    auto six = open_output_stream(fake, shared);
    ASSERT_TRUE(six.ok());
    const std::vector<std::uint16_t> frame = device->pull<std::uint16_t>(1);
    // In u16 silence is 32768: 0.5 becomes 32768 + 16384, -0.25 becomes 32768 - 8192, and the four
    // channels beyond stereo stay at the midpoint.
    EXPECT_EQ(frame, (std::vector<std::uint16_t>{16384 + 32768, 32768 - 8192, 32768, 32768, 32768,
                                                 32768}));
}

TEST_F(OutputStreams, SampleConversionsTable) {
    struct Case {
        float value;
        std::int16_t i16;
        std::uint16_t u16;
        std::int32_t i32;
    };
    // A full-scale 1.0 would be 32768 in i16, one past the largest value, so it is held at 32767,
    // while -1.0 reaches -32768 exactly. The lowest i32 is written as a subtraction because
    // 2147483648 does not fit an int.
    const Case kCases[] = {
        {1.0f, 32767, 65535, 2147483647},
        {-1.0f, -32768, 0, -2147483647 - 1},
        {0.5f, 16384, 16384 + 32768, 1073741824},
        {-0.5f, -16384, 32768 - 16384, -1073741824},
        {0.0f, 0, 32768, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        CallbackState state;
        // Each case gets its own mixer, so voices of earlier cases cannot add to the sum.
        state.mixer = std::make_shared<SharedMixer>(44100, SoundDatabase{}, clock);
        // The mix of one full-scale voice is the value itself.
        put("s/v.wav", test::wav_float_bytes(constant_frames({c.value, c.value}, 8), 2, 44100));
        state.mixer->mixer.database.files = index();
        ASSERT_TRUE(register_definition(state.mixer->mixer.database, "SoundDef", "V",
                                        {{"file", "s/v.wav"}}));
        ASSERT_TRUE(play_profile(state.mixer->mixer, "V", std::nullopt).ok());
        std::vector<std::int16_t> i16(2);
        // The three calls ask for two samples each, which the eight frames of the file cover even
        // if each sample took a whole frame.
        output_callback(state, i16);
        std::vector<std::uint16_t> u16(2);
        output_callback(state, u16);
        std::vector<std::int32_t> i32(2);
        output_callback(state, i32);
        EXPECT_EQ(i16[0], c.i16);
        EXPECT_EQ(u16[1], c.u16);
        EXPECT_EQ(i32[0], c.i32);
    }
}

TEST_F(OutputStreams, APoisonedMixerGivesSilenceAndTheStreamRunsOn) {
    play_frame(0.5f, 0.5f);
    test::FakeAudioDevice fake(device);
    device->config = {2, 44100, SampleFormat::u16};
    auto out = open_output_stream(fake, shared);
    ASSERT_TRUE(out.ok());
    // Set after the stream opens, while a voice at 0.5 is playing: without the flag the samples
    // would be 49152. Two stereo frames give the four values of 32768.
    shared->poisoned = true;
    EXPECT_EQ(device->pull<std::uint16_t>(2), (std::vector<std::uint16_t>(4, 32768)));
    EXPECT_TRUE(device->playing);
}

// The device reports a running stream's fault on its own thread; the line
// waits among the Mixer's messages for the engine thread's log.
TEST_F(OutputStreams, AStreamFaultJoinsTheMixersMessages) {
    test::FakeAudioDevice fake(device);
    auto out = open_output_stream(fake, shared);
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE(device->error);
    device->error("device lost");
    EXPECT_EQ(shared->mixer.messages,
              std::vector<std::string>{"kr-audio: output stream error: device lost"});
}

}  // namespace
}  // namespace kr::audio
