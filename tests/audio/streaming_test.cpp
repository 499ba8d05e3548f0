/*
 * Checks that streamed Ogg voices deliver the right frames across loops, ends, faults and changes
 * of music segment. A test writes files with put_ogg, starts a voice through stream_voice or
 * play_music, calls render_mix and compares the output with a whole decode of the same file.
 * Expected values come from that decode and not from the sine, since Vorbis is lossy. Comparisons
 * are exact, which works because these voices play at full volume and at the mixer's own rate.
 * Sizes are written as 2 * frames because the mix is interleaved stereo.
 */
#include "audio/streaming.h"

#include <gtest/gtest.h>

#include "audio/mix.h"
#include "audio/music.h"
#include "audio_fixture.h"

namespace kr::audio {
namespace {

class Streaming : public test::AudioTest {
protected:
    // Writes the Ogg file and answers what a whole decode of it gives.
    SoundBuffer put_ogg(const std::string& relative, int channels, int rate, std::size_t frames,
                        float hz, std::uint32_t serial = 7) {
        const std::string bytes = test::ogg_bytes(
            test::sine_frames(channels, rate, frames, hz, 0.5f), channels, rate, serial);
        put(relative, bytes);
        auto sound = decode_sound_bytes(bytes);
        // A non-fatal check, as gtest's fatal ones need a function that returns void. On failure
        // the caller gets an empty buffer.
        EXPECT_TRUE(sound.ok());
        return sound.ok() ? *sound : SoundBuffer{};
    }

    // Makes a voice from a description with the streaming flag added, checks that it really
    // streams and was not loaded whole, then starts it and returns what start_voice gives.
    VoiceHandle stream_voice(Mixer& m, const char* file, DefinitionFields fields) {
        fields.emplace_back("is_streaming", "1");
        define(m, "SoundDescDef", "Streamed", fields);
        const auto h = create_description_voice(m, "Streamed", file, std::nullopt);
        EXPECT_TRUE(h.ok()) << h.error();
        EXPECT_TRUE(std::holds_alternative<StreamingSource>(m.voices.at(*h).source));
        return start_voice(m, *h);
    }

    static std::vector<float> left_of(const std::vector<float>& stereo) {
        std::vector<float> out;
        for (std::size_t i = 0; i < stereo.size(); i += 2) {
            out.push_back(stereo[i]);
        }
        return out;
    }
    static std::vector<float> channel_of(const SoundBuffer& sound, int channel) {
        std::vector<float> out;
        for (std::size_t i = channel; i < sound.samples.size(); i += sound.channels) {
            out.push_back(sound.samples[i]);
        }
        return out;
    }
};

TEST_F(Streaming, ALoopingStreamRunsOnAcrossItsEndWithoutAGap) {
    const SoundBuffer whole = put_ogg("s/loop.ogg", 1, 44100, 3000, 440.0f);
    const std::size_t frames = whole.samples.size();
    ASSERT_EQ(frames, 3000u);
    Mixer m = mixer();
    const VoiceHandle h = stream_voice(m, "s/loop.ogg", {{"is_looping", "1"}});
    // 7500 frames are two and a half passes over the 3000 of the file, so the seam is crossed at
    // frames 3000 and 6000.
    std::vector<float> out(2 * 7500);
    render_mix(m, out);
    const std::vector<float> left = left_of(out);
    for (std::size_t k = 0; k < left.size(); ++k) {
        ASSERT_EQ(left[k], whole.samples[k % frames]) << k;
        ASSERT_EQ(out[2 * k + 1], left[k]);
    }
    EXPECT_EQ(m.voices.count(h), 1u);
    EXPECT_TRUE(m.messages.empty());
}

TEST_F(Streaming, AStreamEndsAfterItsLastFrame) {
    const SoundBuffer whole = put_ogg("s/once.ogg", 2, 44100, 1500, 440.0f);
    Mixer m = mixer();
    const VoiceHandle h = stream_voice(m, "s/once.ogg", {});
    std::vector<float> out(2 * 1000);
    render_mix(m, out);
    const std::vector<float> left = left_of(out);
    for (std::size_t k = 0; k < 1000; ++k) {
        ASSERT_EQ(left[k], whole.samples[2 * k]) << k;
    }
    EXPECT_EQ(m.voices.count(h), 1u);
    // The second render has 500 frames left to play: its frame 499 is the file's last, 1499, and
    // frame 500 is already silence. The voice is removed within this same call.
    render_mix(m, out);
    EXPECT_EQ(m.voices.count(h), 0u);
    EXPECT_EQ(out[2 * 499 + 1], whole.samples[2 * 1499 + 1]);
    EXPECT_EQ(out[2 * 500], 0.0f);
}

// Starting such a loop over would yield no frames however often it was tried, so the voice has to
// end instead of looping. This counts as a normal end, hence no message.
TEST_F(Streaming, ALoopOfHeadersAloneEndsWithoutAMessage) {
    put("s/empty.ogg", test::ogg_bytes({}, 1, 44100));
    Mixer m = mixer();
    const VoiceHandle h = stream_voice(m, "s/empty.ogg", {{"is_looping", "1"}});
    std::vector<float> out(64);
    render_mix(m, out);
    EXPECT_EQ(m.voices.count(h), 0u);
    EXPECT_TRUE(m.messages.empty());
}

TEST_F(Streaming, ADecodeFaultEndsALoopOnceItsBufferedFramesPlay) {
    std::string bytes =
        test::ogg_bytes(test::sine_frames(1, 44100, 4 * 44100, 440.0f, 0.5f), 1, 44100);
    // Damages 64 bytes about three quarters into the file, so that a long stretch decodes well
    // before the fault.
    for (std::size_t i = bytes.size() * 3 / 4; i < bytes.size() * 3 / 4 + 64; ++i) {
        bytes[i] = char(bytes[i] ^ 0xff);
    }
    put("s/broken.ogg", bytes);
    Mixer m = mixer();
    const VoiceHandle h = stream_voice(m, "s/broken.ogg", {{"is_looping", "1"}});
    std::vector<float> out(2 * 4096);
    // 40 renders of 4096 frames are about 3.7 seconds, enough to pass the damage but short of the
    // file's 4 seconds. The limit also keeps a loop that does not end from hanging the test.
    for (int i = 0; i < 40 && m.voices.count(h) != 0; ++i) {
        render_mix(m, out);
    }
    EXPECT_EQ(m.voices.count(h), 0u);
    EXPECT_EQ(m.messages, (std::vector<std::string>{(dir_ / "s" / "broken.ogg").string() +
                                                    ": vorbis: Ogg decode problem"}));
}

TEST_F(Streaming, MusicSegmentsFollowEachOtherInTheVoicesLayout) {
    const SoundBuffer a = put_ogg("m/a.ogg", 2, 44100, 1000, 440.0f, 1);
    const SoundBuffer b = put_ogg("m/b.ogg", 1, 44100, 1200, 660.0f, 2);
    put_ogg("m/c.ogg", 1, 22050, 800, 330.0f, 3);
    Mixer m = mixer();
    define(m, "MusicDef", "Set",
           {{"num_moods", "1"},
            {"mood10", "m/a.ogg"},
            {"mood11", "m/b.ogg"},
            {"mood12", "m/missing.ogg"},
            {"sequences10", "1 2 3 2"}});
    ASSERT_TRUE(play_music(m, "set").ok());
    ASSERT_NE(m.music_handle, 0u);
    // The first segment decides the voice's channel count, and later segments are fitted to it.
    EXPECT_EQ(m.voices.at(m.music_handle).channels, 2);
    // 1000 frames of a and twice 1200 of b make 3400. The missing third segment takes no time and
    // leaves only its message.
    std::vector<float> out(2 * 3400);
    render_mix(m, out);
    // a as it is, b (mono) on both channels, then b again for the segment
    // that has no file.
    for (std::size_t k = 0; k < 1000; ++k) {
        ASSERT_EQ(out[2 * k], a.samples[2 * k]) << k;
        ASSERT_EQ(out[2 * k + 1], a.samples[2 * k + 1]) << k;
    }
    for (std::size_t k = 0; k < 2400; ++k) {
        const float expected = b.samples[k % 1200];
        ASSERT_EQ(out[2 * (1000 + k)], expected) << k;
        ASSERT_EQ(out[2 * (1000 + k) + 1], expected) << k;
    }
    EXPECT_EQ(m.messages, (std::vector<std::string>{"music segment not found: m/missing.ogg"}));

    // A segment recorded at another rate is announced and plays faster.
    m.messages.clear();
    define(
        m, "MusicDef", "Rates",
        {{"num_moods", "1"}, {"mood10", "m/a.ogg"}, {"mood11", "m/c.ogg"}, {"sequences10", "1 2"}});
    ASSERT_TRUE(play_music(m, "Rates").ok());
    // 1000 frames of a are followed by 200 of c, just enough for the stream to open the segment
    // with the other rate.
    std::vector<float> more(2 * 1200);
    render_mix(m, more);
    EXPECT_EQ(m.messages, (std::vector<std::string>{(dir_ / "m" / "c.ogg").string() +
                                                    ": sample rate 22050 differs from stream rate "
                                                    "44100"}));
}

// The mono file comes first, so the voice has one channel, and each stereo frame of the second
// file is averaged to fit. Output frame 500 is thus the mean of stereo samples 0 and 1, sent to
// both sides.
TEST_F(Streaming, AStereoSegmentOnAMonoVoiceIsTheMeanOfItsChannels) {
    const SoundBuffer mono = put_ogg("m/mono.ogg", 1, 44100, 500, 440.0f, 4);
    const SoundBuffer stereo = put_ogg("m/stereo.ogg", 2, 44100, 500, 440.0f, 5);
    Mixer m = mixer();
    define(m, "MusicDef", "Set",
           {{"num_moods", "1"},
            {"mood10", "m/mono.ogg"},
            {"mood11", "m/stereo.ogg"},
            {"sequences10", "1 2"}});
    ASSERT_TRUE(play_music(m, "Set").ok());
    std::vector<float> out(2 * 1000);
    render_mix(m, out);
    EXPECT_EQ(out[2 * 10], mono.samples[10]);
    for (std::size_t k = 0; k < 500; ++k) {
        const float mean = (stereo.samples[2 * k] + stereo.samples[2 * k + 1]) / 2.0f;
        ASSERT_EQ(out[2 * (500 + k)], mean) << k;
        ASSERT_EQ(out[2 * (500 + k) + 1], mean) << k;
    }
}

TEST_F(Streaming, MessagesBeyondSixtyFourAreDroppedAndPlayGoesOn) {
    put_ogg("s/loop.ogg", 1, 44100, 1000, 440.0f);
    Mixer m = mixer();
    // Fills the list to its limit beforehand, so the message about the missing s/none.ogg has no
    // room.
    m.messages.assign(64, "earlier");
    define(m, "MusicDef", "Set",
           {{"num_moods", "1"},
            {"mood10", "s/loop.ogg"},
            {"mood11", "s/none.ogg"},
            {"sequences10", "1 2"}});
    ASSERT_TRUE(play_music(m, "Set").ok());
    std::vector<float> out(2 * 2500);
    render_mix(m, out);
    EXPECT_EQ(m.messages.size(), 64u);
    EXPECT_NE(m.music_handle, 0u);
    // Each round of the sequence is 1000 audible frames and one missing segment, so frame 2400
    // lies 400 frames into the third round. Sound there shows that the dropped messages did not
    // stop the music.
    EXPECT_NE(out[2 * 2400], 0.0f);
}

}  // namespace
}  // namespace kr::audio
