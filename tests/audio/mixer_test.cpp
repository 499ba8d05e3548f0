/*
 * Checks the mixer's state between buffers: how voices get their handles, what the setters accept,
 * and how voices move on when no device asks for sound. Creating a voice looks up its definition,
 * loads the file into the cache and stores the voice stopped under the next handle; playing it
 * starts it as well. Handle 0 stands for no voice. The upkeep reads the manual clock and the time
 * of the last render_mix to decide whether it must advance the voices itself.
 */
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <limits>

#include "audio/mix.h"
#include "audio_fixture.h"

namespace kr::audio {
namespace {

class MixerVoices : public test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // One second of a mono sound at the output rate.
        put("s/second.wav", test::wav_float_bytes(constant_frames({0.5f}, 44100), 1, 44100));
        put("s/stereo.wav", test::wav_float_bytes(constant_frames({0.1f, 0.2f}, 44100), 2, 44100));
        put("s/empty.wav", test::wav_float_bytes({}, 2, 44100));
    }
};

TEST_F(MixerVoices, HandlesCountUpSkipFailuresAndWrapPastZero) {
    Mixer m = mixer();
    define(m, "SoundDef", "Beep", {{"file", "s/second.wav"}});
    define(m, "SoundDef", "Broken", {{"file", "s/none.wav"}});
    EXPECT_EQ(*create_profile_voice(m, "beep", std::nullopt), 1u);
    const auto failed = create_profile_voice(m, "Broken", std::nullopt);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "audio file not found: s/none.wav");
    EXPECT_EQ(create_profile_voice(m, "Nope", std::nullopt).error(), "unknown sound Nope");
    EXPECT_EQ(create_description_voice(m, "NoDesc", "s/second.wav", std::nullopt).error(),
              "unknown sound description NoDesc");
    // Three failed attempts lie between, yet the handle is 2: a handle is taken only when a voice
    // is really made.
    EXPECT_EQ(*create_profile_voice(m, "Beep", std::nullopt), 2u);

    // Past the last handle the count starts again at 1, and a voice still
    // holding that handle gives way to the new one.
    m.next_handle = std::numeric_limits<VoiceHandle>::max();
    EXPECT_EQ(*play_profile(m, "Beep", Vec3{5, 0, 0}), std::numeric_limits<VoiceHandle>::max());
    // The count skips 0, which callers read as failure. Handle 1 still belonged to the first,
    // stopped voice, and the checks on playing and position below show that the new one replaced
    // it.
    EXPECT_EQ(*play_profile(m, "Beep", Vec3{7, 0, 0}), 1u);
    EXPECT_EQ(voice_handles(m), (std::vector<VoiceHandle>{1, 2, 4294967295u}));
    EXPECT_TRUE(m.voices.at(1).playing);
    EXPECT_EQ(m.voices.at(1).position, (Vec3{7, 0, 0}));
}

// A missing description is no error here, while create_description_voice fails when the one it is
// asked for is unknown.
TEST_F(MixerVoices, AProfileWithoutItsDescriptionPlaysWithTheDefaultOne) {
    Mixer m = mixer();
    define(m, "SoundDef", "Beep", {{"file", "s/second.wav"}, {"description", "Missing"}});
    m.listener_position = {1, 2, 3};
    const VoiceHandle h = *create_profile_voice(m, "Beep", std::nullopt);
    set_listener(m, {9, 9, 9}, {0, 1, 0}, {0, 0, 1});
    const Voice& v = m.voices.at(h);
    EXPECT_EQ(v.volume, 1.0f);
    EXPECT_FALSE(v.description.is_3d);
    EXPECT_EQ(v.description.channel, 0u);
    EXPECT_FALSE(v.playing);
    // Placed at the listener of its creation; it does not follow.
    EXPECT_EQ(v.position, (Vec3{1, 2, 3}));
}

TEST_F(MixerVoices, ParametersAreClampedAndUnknownOnesIgnored) {
    Mixer m = mixer();
    define(m, "SoundDef", "Beep", {{"file", "s/second.wav"}});
    const VoiceHandle h = *create_profile_voice(m, "Beep", std::nullopt);
    Voice& v = m.voices.at(h);
    // Pitch is held between 0.01 and 16. At 0 the read position would stand still and the voice
    // would never end.
    set_voice_param(m, h, 2, 0.0f);
    EXPECT_EQ(v.pitch, 0.01f);
    set_voice_param(m, h, 2, 100.0f);
    EXPECT_EQ(v.pitch, 16.0f);
    set_voice_param(m, h, 1, -3.0f);
    EXPECT_EQ(v.volume, 0.0f);
    // Parameters 0 and 1 both set the volume, and 2 sets the pitch.
    set_voice_param(m, h, 0, 0.7f);
    EXPECT_EQ(v.volume, 0.7f);
    set_voice_param(m, h, 5, 0.1f);
    EXPECT_EQ(v.volume, 0.7f);
    set_voice_vector(m, h, 2, {1, 1, 1});
    EXPECT_EQ(v.position, (Vec3{0, 0, 0}));
    // Vector 3 is the position; number 2 just above left it alone.
    set_voice_vector(m, h, 3, {1, 1, 1});
    EXPECT_EQ(v.position, (Vec3{1, 1, 1}));

    // A volume out of range is clamped to 0 or 1 and still counts as set. Only a channel past 31
    // returns false.
    EXPECT_TRUE(set_channel_volume(m, 31, 1.5f));
    EXPECT_EQ(channel_volume(m, 31), 1.0f);
    EXPECT_TRUE(set_channel_volume(m, 3, -1.0f));
    EXPECT_EQ(channel_volume(m, 3), 0.0f);
    EXPECT_FALSE(set_channel_volume(m, 32, 0.5f));
    EXPECT_EQ(channel_volume(m, 32), 0.0f);
    set_master_gain(m, 2, 0.5f);
    EXPECT_EQ(m.master_gain, 1.0f);
    set_master_gain(m, 0, 3.0f);
    EXPECT_EQ(m.master_gain, 1.0f);
    set_master_gain(m, 1, 0.25f);
    EXPECT_EQ(m.master_gain, 0.25f);

    // A forward vector of length 0 gives no direction, so the listener still looks along +y, but
    // the new position is taken all the same. Other vectors are stored at length 1, as the next
    // call shows.
    set_listener(m, {4, 5, 6}, {0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(m.listener_position, (Vec3{4, 5, 6}));
    EXPECT_EQ(m.listener_forward, (Vec3{0, 1, 0}));
    set_listener(m, {0, 0, 0}, {2, 0, 0}, {0, 0, 3});
    EXPECT_EQ(m.listener_forward, (Vec3{1, 0, 0}));
    EXPECT_EQ(m.listener_up, (Vec3{0, 0, 1}));
}

TEST_F(MixerVoices, StartStopAndTheMusicHandle) {
    Mixer m = mixer();
    define(m, "SoundDef", "Beep", {{"file", "s/second.wav"}});
    const VoiceHandle h = *create_profile_voice(m, "Beep", std::nullopt);
    EXPECT_EQ(start_voice(m, h), h);
    // Starting a voice that already plays is allowed and returns the same handle.
    EXPECT_EQ(start_voice(m, h), h);
    EXPECT_EQ(start_voice(m, 99), 0u);
    m.music_handle = 77;
    stop_voice(m, 77);  // names no voice, still clears the music handle
    EXPECT_EQ(m.music_handle, 0u);
    EXPECT_EQ(m.voices.size(), 1u);
    m.music_handle = h;
    stop_all_voices(m);
    EXPECT_TRUE(m.voices.empty());
    EXPECT_EQ(m.music_handle, 0u);
}

TEST_F(MixerVoices, SoundLengthRoundsFramesToMilliseconds) {
    Mixer m = mixer();
    EXPECT_EQ(*sound_length_ms(m, "s/stereo.wav"), 1000u);  // 88,200 samples in 2 channels
    EXPECT_EQ(*sound_length_ms(m, "s/empty.wav"), 0u);
    EXPECT_EQ(sound_length_ms(m, "s/none.wav").error(), "audio file not found: s/none.wav");
    // Asking for a length also caches the decoded sound, the empty one included. The missing file
    // leaves no entry.
    EXPECT_EQ(m.cache.size(), 2u);
}

TEST_F(MixerVoices, UpkeepAdvancesOnlyWhileTheDeviceIsSilent) {
    Mixer m = mixer();
    define(m, "SoundDef", "Beep", {{"file", "s/second.wav"}});
    const VoiceHandle h = *play_profile(m, "Beep", std::nullopt);
    const VoiceHandle stopped = *create_profile_voice(m, "Beep", std::nullopt);
    upkeep(m);  // the first only notes the time
    EXPECT_EQ(m.voices.at(h).read_position, 0.0);
    clock->advance_ms(100);
    upkeep(m);
    // 100 ms at 44100 Hz are 4410 frames. The stopped voice stays at 0.
    EXPECT_EQ(m.voices.at(h).read_position, 4410.0);
    EXPECT_EQ(m.voices.at(stopped).read_position, 0.0);

    // A device that called back 0.3 s ago is alive: nothing moves.
    std::vector<float> buffer(2);
    render_mix(m, buffer);  // one frame
    EXPECT_EQ(m.voices.at(h).read_position, 4411.0);
    clock->advance_ms(300);
    // Although nothing moves, this upkeep notes the time. The next one would otherwise count these
    // 300 ms as well.
    upkeep(m);
    EXPECT_EQ(m.voices.at(h).read_position, 4411.0);
    // 0.7 s after the callback: the time since the later of the callback
    // and the previous upkeep (0.4 s).
    clock->advance_ms(400);
    upkeep(m);
    // 0.4 s at 44100 Hz are 17640 frames. Counting all 0.7 s since the callback would give 30870
    // and skip part of the sound.
    EXPECT_EQ(m.voices.at(h).read_position, 4411.0 + 17640.0);
    // On time, the non-looping sound ends and its handle goes.
    clock->advance_ms(700);
    // The position would be 22051 + 30870 = 52921, past the 44100 frames of the sound. The stopped
    // voice has no end to reach and stays until something removes it.
    upkeep(m);
    EXPECT_EQ(m.voices.count(h), 0u);
    EXPECT_EQ(m.voices.count(stopped), 1u);
}

}  // namespace
}  // namespace kr::audio
