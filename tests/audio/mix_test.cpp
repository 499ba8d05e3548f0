/*
 * Checks the mix itself: render_mix fills an interleaved stereo buffer from the started voices,
 * and voice_gains tells how loud a voice is on each side. A gain comes from volume, channel and
 * master gain, and for 3D voices also from distance, pan and cone. Apart from the gain, each voice
 * has a read position in source frames that moves by pitch and rate, then wraps or ends the voice.
 * Constant sounds make levels plain to read, and ramps show which frame was read.
 */
#include "audio/mix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixture.h"

namespace kr::audio {
namespace {

class Mixing : public test::AudioTest {
protected:
    // The ramps have only 8 frames, so that a few output frames reach their end. Two voices of the
    // loud sound add up to 1.8, beyond the limit of the output.
    void SetUp() override {
        AudioTest::SetUp();
        put("s/mono.wav", test::wav_float_bytes(constant_frames({0.5f}, 1000), 1, 44100));
        put("s/stereo.wav", test::wav_float_bytes(constant_frames({0.5f, -0.25f}, 1000), 2, 44100));
        put("s/ramp.wav", test::wav_float_bytes(ramp_frames(1, 8), 1, 44100));
        put("s/quad.wav", test::wav_float_bytes(ramp_frames(4, 8), 4, 44100));
        put("s/loud.wav", test::wav_float_bytes(constant_frames({0.9f, -0.9f}, 1000), 2, 44100));
    }

    // A started voice of the file with a description of these fields.
    VoiceHandle voice(Mixer& m, const char* file, DefinitionFields description = {},
                      Position position = std::nullopt) {
        // The number makes each description name new, so a second voice in the same mixer can't
        // change or reuse the fields of the first.
        static int count = 0;
        const std::string name = "d" + std::to_string(++count);
        define(m, "SoundDescDef", name.c_str(), description);
        const auto h = create_description_voice(m, name, file, position);
        EXPECT_TRUE(h.ok()) << h.error();
        return start_voice(m, *h);
    }
    // This computes gains without mixing, so no voice moves. The handle must still name a voice:
    // at() throws once the voice has ended.
    static std::pair<float, float> gains(const Mixer& m, VoiceHandle h) {
        return voice_gains(m, m.voices.at(h));
    }
};

TEST_F(Mixing, PlainVoicesTakeGainChannelAndMasterWithoutPanLaw) {
    Mixer m = mixer();
    const VoiceHandle mono = voice(m, "s/mono.wav");
    // Eight floats are four stereo frames. The mono sound goes to both sides at its full 0.5.
    std::vector<float> out(8);
    render_mix(m, out);
    for (float v : out) {
        EXPECT_EQ(v, 0.5f);
    }
    set_voice_param(m, mono, 1, 0.5f);
    set_channel_volume(m, 0, 0.5f);
    set_master_gain(m, 1, 0.5f);
    // The three halves multiply to 0.125. The sample's own 0.5 isn't part of the gain.
    EXPECT_EQ(gains(m, mono), std::make_pair(0.125f, 0.125f));
    // A channel of 32 or more takes no channel volume.
    const VoiceHandle high = voice(m, "s/mono.wav", {{"channel", "99"}});
    m.voices.at(high).description.channel = 40;
    // Only the master gain of 0.5 is left: the volume set above belongs to the other voice, and
    // channel 0 doesn't apply here.
    EXPECT_EQ(gains(m, high), std::make_pair(0.5f, 0.5f));
}

TEST_F(Mixing, DistanceModelTable) {
    struct Case {
        const char* what;
        const char* reference;
        const char* max;
        float distance;
        float gain;
    };
    // Between the two limits the gain is reference / distance, so 10 / 20 = 0.5. The max distance
    // is tested first: with a max of 0 a voice at the listener is silent, although it lies inside
    // the reference distance. With a reference of 0 only distance 0 gives full gain.
    const Case kCases[] = {
        {"inside the reference distance", "10", "100", 5.0f, 1.0f},
        {"twice the reference distance", "10", "100", 20.0f, 0.5f},
        {"at the max distance", "10", "100", 100.0f, 0.0f},
        {"beyond the max distance", "10", "100", 150.0f, 0.0f},
        {"max distance 0 at the listener", "1", "0", 0.0f, 0.0f},
        {"reference distance 0", "0", "100", 0.5f, 0.0f},
        {"reference distance 0 at the listener", "0", "100", 0.0f, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Mixer m = mixer();
        // A stereo voice: attenuated, never panned.
        const VoiceHandle h =
            voice(m, "s/stereo.wav",
                  {{"is_3d", "1"}, {"reference_distance", c.reference}, {"max_distance", c.max}},
                  Vec3{c.distance, 0, 0});
        EXPECT_EQ(gains(m, h), std::make_pair(c.gain, c.gain));
    }
}

TEST_F(Mixing, MonoVoicesPanAcrossTheListenersRight) {
    Mixer m = mixer();
    // Listener looks along +y with +z up: right is +x.
    const VoiceHandle ahead = voice(m, "s/mono.wav", {{"is_3d", "1"}}, Vec3{0, 0.5f, 0});
    const VoiceHandle right = voice(m, "s/mono.wav", {{"is_3d", "1"}}, Vec3{0.5f, 0, 0});
    const VoiceHandle left = voice(m, "s/mono.wav", {{"is_3d", "1"}}, Vec3{-0.5f, 0, 0});
    // So near to the listener the direction means nothing, and the voice is played in the middle
    // instead of to the right.
    const VoiceHandle close = voice(m, "s/mono.wav", {{"is_3d", "1"}}, Vec3{1e-5f, 0, 0});
    const VoiceHandle stereo = voice(m, "s/stereo.wav", {{"is_3d", "1"}}, Vec3{0.5f, 0, 0});
    // Straight ahead gives 1 on both sides. Panning only lowers the far side and leaves the near
    // one at 1.
    EXPECT_EQ(gains(m, ahead), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(gains(m, right), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(gains(m, left), std::make_pair(1.0f, 0.0f));
    EXPECT_EQ(gains(m, close), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(gains(m, stereo), std::make_pair(1.0f, 1.0f));
    // Half way to the right: sqrt(1 - p) on the left.
    const float p = std::sqrt(0.5f);
    const VoiceHandle diagonal = voice(m, "s/mono.wav", {{"is_3d", "1"}}, Vec3{0.5f, 0.5f, 0});
    const auto [l, r] = gains(m, diagonal);
    EXPECT_FLOAT_EQ(l, std::sqrt(1.0f - p));
    EXPECT_EQ(r, 1.0f);
    // Turned to look along +x, the source on +x is straight ahead.
    set_listener(m, {0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    // The voice itself was not touched. Its gains follow from where the listener is at the time of
    // the call, so nothing has to be updated when the listener turns.
    EXPECT_EQ(gains(m, right), std::make_pair(1.0f, 1.0f));
}

TEST_F(Mixing, ConesScaleByTheAngleToTheListener) {
    Mixer m = mixer();
    const DefinitionFields cone = {{"is_3d", "1"},
                                   {"cone_inside_angle", "90"},
                                   {"cone_outside_angle", "180"},
                                   {"cone_outside_volume", "0.2"},
                                   {"cone_vector", "-1 0 0"}};
    // The cone points from the voice at (1, 0, 0) towards the listener.
    const VoiceHandle facing = voice(m, "s/stereo.wav", cone, Vec3{0.5f, 0, 0});
    m.voices.at(facing).description.cone_vector = {-1, 0, 0};
    // The angles are full widths, so 90 and 180 mean 45 and 90 degrees to either side of the cone
    // vector. Here the listener is at 0 degrees, inside the inner cone.
    EXPECT_EQ(gains(m, facing).first, 1.0f);
    // Pointing away: outside the outer cone.
    m.voices.at(facing).description.cone_vector = {1, 0, 0};
    EXPECT_FLOAT_EQ(gains(m, facing).first, 0.2f);
    // At 67.5 degrees, half way between 45 and 90.
    const float a = 67.5f / 57.29578f;
    m.voices.at(facing).description.cone_vector = {-std::cos(a), std::sin(a), 0};
    // (67.5 - 45) / (90 - 45) = 0.5, and half way from 1 to 0.2 is 0.6.
    EXPECT_NEAR(gains(m, facing).first, 0.6f, 1e-5f);
    // No cone factor with both angles at 360, or with a zero cone vector.
    m.voices.at(facing).description.cone_vector = {0, 0, 0};
    EXPECT_EQ(gains(m, facing).first, 1.0f);
    m.voices.at(facing).description.cone_vector = {1, 0, 0};
    m.voices.at(facing).description.cone_inside_angle = 360;
    m.voices.at(facing).description.cone_outside_angle = 400;
    EXPECT_EQ(gains(m, facing).first, 1.0f);
}

// A voice with gain 0 may be skipped for the sum but not for time. Otherwise it would never end,
// and it would resume at the wrong place when the listener came closer.
TEST_F(Mixing, SilentVoicesStillAdvanceAndEnd) {
    Mixer m = mixer();
    const VoiceHandle far =
        voice(m, "s/mono.wav", {{"is_3d", "1"}, {"max_distance", "10"}}, Vec3{10, 0, 0});
    std::vector<float> out(2 * 600);
    render_mix(m, out);
    EXPECT_EQ(m.voices.at(far).read_position, 600.0);
    for (float v : out) {
        EXPECT_EQ(v, 0.0f);
    }
    // 600 + 600 frames pass the sound's 1000, so this second buffer ends the voice and removes it.
    render_mix(m, out);
    EXPECT_EQ(m.voices.count(far), 0u);
}

TEST_F(Mixing, InterpolationPitchAndEndMidBuffer) {
    Mixer m = mixer();
    const VoiceHandle h = voice(m, "s/ramp.wav");
    set_voice_param(m, h, 2, 2.0f);
    std::vector<float> out(2 * 8);
    render_mix(m, out);
    // Every second frame, exactly on source frames: 1/1024, 3/1024, ...; the
    // fourth step passes the end (8 frames) and the voice is gone.
    const std::vector<float> expected = {1 / 1024.f, 1 / 1024.f, 3 / 1024.f, 3 / 1024.f,
                                         5 / 1024.f, 5 / 1024.f, 7 / 1024.f, 7 / 1024.f,
                                         0,          0,          0,          0,
                                         0,          0,          0,          0};
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(m.voices.empty());

    // Half speed reads half way between frames.
    const VoiceHandle slow = voice(m, "s/ramp.wav");
    set_voice_param(m, slow, 2, 0.5f);
    std::vector<float> two(4);
    render_mix(m, two);
    // The second output frame reads at position 0.5, between 1/1024 and 2/1024.
    EXPECT_EQ(two[2], 1.5f / 1024.f);
}

TEST_F(Mixing, LoopingWrapsEvenWhenTheStepExceedsTheLength) {
    Mixer m = mixer();
    const VoiceHandle h = voice(m, "s/ramp.wav", {{"is_looping", "1"}});
    // Taking the length off once would not be enough: 6 + 11 - 8 = 9 is still past the end. The
    // wrap has to go on until the position lies within the 8 frames.
    set_voice_param(m, h, 2, 11.0f);  // 11 frames per step over 8 frames
    std::vector<float> out(2 * 4);
    render_mix(m, out);
    // Positions 0, 11 -> 3, 14 -> 6, 17 -> 9 -> frame 1.
    EXPECT_EQ(out[0], 1 / 1024.f);
    EXPECT_EQ(out[2], 4 / 1024.f);
    EXPECT_EQ(out[4], 7 / 1024.f);
    EXPECT_EQ(out[6], 2 / 1024.f);
    EXPECT_EQ(m.voices.count(h), 1u);
}

TEST_F(Mixing, FourChannelsPlayTheirFirstTwoAndTheSumIsClamped) {
    Mixer m = mixer();
    voice(m, "s/quad.wav");
    std::vector<float> out(2);
    render_mix(m, out);
    EXPECT_EQ(out[0], 1 / 1024.f);
    // Each ramp channel is 0.25 above the one before, so this value can only be channel 1.
    // Channels 2 and 3 are not mixed in.
    EXPECT_EQ(out[1], 1 / 1024.f + 0.25f);
    stop_all_voices(m);

    voice(m, "s/loud.wav");
    voice(m, "s/loud.wav");
    // The buffer starts full of 7s to show that the mix overwrites it instead of adding to it. Its
    // odd fifth float belongs to no frame and is set to 0.
    std::vector<float> loud(5, 7.0f);
    render_mix(m, loud);
    EXPECT_EQ(loud, (std::vector<float>{1.0f, -1.0f, 1.0f, -1.0f, 0.0f}));
}

TEST_F(Mixing, EmptyBuffersStillMarkTheCallback) {
    Mixer m = mixer();
    clock->advance_ms(5);
    render_mix(m, {});
    // The upkeep takes this time as the sign that the device is alive, so even a callback that
    // asks for no frames has to set it.
    EXPECT_EQ(m.last_callback_us, clock->now_us());
}

TEST_F(Mixing, TheOutputRateSetsTheStep) {
    Mixer m = mixer(48000);
    const VoiceHandle h = voice(m, "s/mono.wav");
    std::vector<float> out(2 * 480);
    render_mix(m, out);
    // Each output frame moves the voice by 44100 / 48000 = 0.91875 source frames, so 480 of them
    // make 441. The small tolerance allows for rounding in the repeated sums.
    EXPECT_NEAR(m.voices.at(h).read_position, 480 * 44100.0 / 48000.0, 1e-9);
}

}  // namespace
}  // namespace kr::audio
