/*
 * Drives a MixerBackend from its text queries to its shutdown, with a fake device in place of real
 * output. Registered definitions and play calls change the shared mixer, the tests then pull
 * samples from the fake device as its callback would, and compare them with sums worked out by
 * hand. Failed calls return a neutral value and leave a text behind, which update() hands over and
 * clears. When no stream runs, the same update() moves voices along by the manual clock.
 */
#include "audio/audio_interface.h"

#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "support/fake_audio_device.h"

namespace kr::audio {
namespace {

class AudioInterface : public test::AudioTest {
protected:
    // Both sounds last 100 ms (4410 frames at 44100 Hz). Their levels differ, so a pulled sample
    // shows which of them took part in the mix.
    void SetUp() override {
        AudioTest::SetUp();
        put("s/beep.wav", test::wav_float_bytes(constant_frames({0.5f}, 4410), 1, 44100));
        put("s/other.wav", test::wav_float_bytes(constant_frames({0.25f}, 4410), 1, 44100));
    }
    // Each backend gets its own FakeAudioDevice, but all of them in one test share the state in
    // `device`. A change to that state therefore reaches backends made earlier too, and
    // streams_built counts across all of them.
    std::unique_ptr<MixerBackend> backend(bool sound = true) {
        return std::make_unique<MixerBackend>(
            index(), sound, std::make_unique<test::FakeAudioDevice>(device), clock);
    }
    std::size_t cached(MixerBackend& b) { return b.shared_mixer()->mixer.cache.size(); }

    std::shared_ptr<test::FakeDeviceState> device = std::make_shared<test::FakeDeviceState>();
};

TEST_F(AudioInterface, QueriesAndStatusBeforeAnyDevice) {
    auto b = backend();
    // Query names match whatever their case. An unknown name gives an empty string, not an error.
    EXPECT_EQ(b->get_string("al_vendor"), "kr-audio");
    EXPECT_EQ(b->get_string("AL_VERSION"), "1.0 (software mixer)");
    EXPECT_EQ(b->get_string("AL_RENDERER"), "kr-audio mixer, output: none");
    EXPECT_EQ(b->get_string("AL_EXTENSIONS"), "");
    EXPECT_EQ(b->get_string("ALC_WHATEVER"), "");
    EXPECT_EQ(b->status_line(), "kr-audio mixer, output none, 0 sources");
}

TEST_F(AudioInterface, OpeningNamesTheDeviceOrRunsSilent) {
    device->config = {2, 48000, SampleFormat::f32};
    auto b = backend();
    EXPECT_TRUE(b->open_output());
    EXPECT_EQ(b->get_string("AL_RENDERER"), "kr-audio mixer, output: Speakers (48000 Hz, 2 ch)");
    EXPECT_TRUE(b->update().empty());
    EXPECT_TRUE(b->open_output());  // a second open keeps the stream
    // The count is what proves that no second stream was built, since open_output() returns true
    // either way.
    EXPECT_EQ(device->streams_built, 1);

    device->has_output = false;
    device->host = "Wasapi";
    auto none = backend();
    EXPECT_FALSE(none->open_output());
    EXPECT_EQ(none->update(),
              (std::vector<std::string>{"audio output unavailable, running silent: no audio output "
                                        "device (host Wasapi)"}));

    // The output is back, so only the disabled sound can explain why no further stream is built.
    // The count is still the 1 from the first backend.
    device->has_output = true;
    auto quiet = backend(false);
    quiet->register_definitions("SoundDef", "Gone", {{"file", "s/gone.wav"}, {"preload", "1"}});
    EXPECT_TRUE(quiet->open_output());
    EXPECT_EQ(device->streams_built, 1);  // sound disabled opens nothing, yet preloads
    EXPECT_EQ(quiet->update(),
              (std::vector<std::string>{"preload Gone: audio file not found: s/gone.wav"}));
}

TEST_F(AudioInterface, DefinitionsPreloadOnlyOnceAnOutputOpened) {
    auto b = backend();
    b->register_definitions("SoundDef", "Beep", {{"file", "s/beep.wav"}, {"preload", "1"}});
    // Without an opened output the preload flag is only remembered. open_output() then does the
    // waiting work, which is why the next count is 1.
    EXPECT_EQ(cached(*b), 0u);
    b->open_output();
    EXPECT_EQ(cached(*b), 1u);
    // Once the output is open, registering preloads at once. The class name matches in any case,
    // and "true" counts like "1".
    b->register_definitions("sounddef", "Other", {{"file", "s/other.wav"}, {"preload", "true"}});
    EXPECT_EQ(cached(*b), 2u);
    b->register_definitions("SoundDef", "Gone", {{"file", "s/gone.wav"}, {"preload", "1"}});
    // A class the mixer does not use is passed over without a message, and its name is not found
    // as a profile below.
    b->register_definitions("Weapon", "X", {});
    EXPECT_EQ(b->update(),
              (std::vector<std::string>{"preload Gone: audio file not found: s/gone.wav"}));
    EXPECT_EQ(b->find_profile("BEEP"), "Beep");
    // A description is found by find_profile just as a sound is, and the answer has the spelling
    // used at registration. Music tracks have a lookup of their own, so "Beep" is not among them.
    b->register_definitions("SoundDescDef", "Desc", {});
    EXPECT_EQ(b->find_profile("desc"), "Desc");
    EXPECT_EQ(b->find_profile("X"), std::nullopt);
    b->register_definitions("MusicDef", "Lush", {});
    EXPECT_EQ(b->find_music_track("LUSH"), "Lush");
    EXPECT_EQ(b->find_music_track("Beep"), std::nullopt);
}

TEST_F(AudioInterface, VoicesPlayThroughTheDeviceAndFailuresBecomeMessages) {
    auto b = backend();
    b->open_output();
    b->register_definitions("SoundDef", "Beep", {{"file", "s/beep.wav"}});
    b->register_definitions("SoundDescDef", "Msg", {{"volume", "0.5"}});
    EXPECT_EQ(b->play_profile("Nope", std::nullopt), 0u);
    // Created but not started. Its later level is the sample 0.25 times the description's volume
    // 0.5, which is 0.125.
    const VoiceHandle created =
        b->create_voice("Msg", std::string_view("s/other.wav"), std::nullopt);
    ASSERT_NE(created, 0u);
    EXPECT_EQ(b->create_voice("NoDesc", std::string_view("s/other.wav"), std::nullopt), 0u);
    // 4410 frames at 44100 Hz are 100 ms. A missing file gives 0, so only the queued message tells
    // it from an empty sound.
    EXPECT_EQ(b->wave_length_ms("s/beep.wav"), 100u);
    EXPECT_EQ(b->wave_length_ms("s/none.wav"), 0u);
    EXPECT_FALSE(b->play_music("nope"));
    // An empty track name is accepted and adds nothing to the messages below.
    EXPECT_TRUE(b->play_music(""));
    EXPECT_EQ(b->update(),
              (std::vector<std::string>{"unknown sound Nope", "unknown sound description NoDesc",
                                        "audio file not found: s/none.wav",
                                        "music: 'nope' is not a music track"}));
    // The update before took the messages away, so each failure is reported once.
    EXPECT_TRUE(b->update().empty());

    // The stopped voice is silent until started.
    EXPECT_EQ(device->pull<float>(1), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(b->start_voice(created), created);
    EXPECT_EQ(b->start_voice(12345), 0u);
    // The handle follows `created` directly, so the failed create_voice call in between used none
    // up.
    EXPECT_EQ(b->play_profile("beep", std::nullopt), created + 1);
    EXPECT_EQ(device->pull<float>(1), (std::vector<float>{0.125f + 0.5f, 0.125f + 0.5f}));
    // Channels run from 0 to 31. Channel 32 is refused, and reading it gives 0.
    EXPECT_TRUE(b->set_channel_volume(0, 0.5f));
    EXPECT_FALSE(b->set_channel_volume(32, 0.5f));
    EXPECT_EQ(b->channel_volume(0), 0.5f);
    EXPECT_EQ(b->channel_volume(32), 0.0f);
    b->set_listener_gain(1, 0.5f);
    b->set_voice_param(created, 0, 0.0f);
    // Beep is now 0.5 * 0.5 (channel) * 0.5 (listener gain) = 0.125. The other voice has volume 0
    // and adds nothing, yet it still counts as a voice.
    EXPECT_EQ(device->pull<float>(1), (std::vector<float>{0.125f, 0.125f}));
    EXPECT_EQ(b->voice_count(), 2u);
    EXPECT_EQ(b->status_line(), "kr-audio mixer, output Speakers (48000 Hz, 2 ch), 2 sources");

    // Closing drops the voices and the device's data callback, but the status line goes on naming
    // the last device.
    b->close_output();
    EXPECT_EQ(b->voice_count(), 0u);
    EXPECT_FALSE(device->data);
    EXPECT_EQ(b->status_line(), "kr-audio mixer, output Speakers (48000 Hz, 2 ch), 0 sources");
}

TEST_F(AudioInterface, MixerTextsFollowTheBackendsOwnAndUpkeepRuns) {
    auto b = backend(false);
    b->open_output();
    b->register_definitions("SoundDef", "Beep", {{"file", "s/beep.wav"}});
    const VoiceHandle h = b->play_profile("Beep", std::nullopt);
    ASSERT_NE(h, 0u);
    b->shared_mixer()->mixer.messages.push_back("from the mix");
    EXPECT_EQ(b->play_profile("Nope", std::nullopt), 0u);
    // The backend's own text comes first although the mixer's was queued earlier: the order is by
    // source, not by time. This update also gives the upkeep its starting time for the ticks
    // below.
    EXPECT_EQ(b->update(), (std::vector<std::string>{"unknown sound Nope", "from the mix"}));
    // Without a device, the ticks move the 100 ms sound to its end.
    clock->advance_ms(99);
    b->update();
    EXPECT_EQ(b->voice_count(), 1u);
    clock->advance_ms(2);
    b->update();
    EXPECT_EQ(b->voice_count(), 0u);
}

TEST_F(AudioInterface, APoisonedMixerAnswersNeutrallyAndQueuesNothing) {
    auto b = backend();
    b->register_definitions("SoundDef", "Beep", {{"file", "s/beep.wav"}});
    ASSERT_NE(b->play_profile("Beep", std::nullopt), 0u);
    // From here calls answer as if there were no voices or definitions, though Beep is registered
    // and its voice was started. The failed play of "Nope" leaves no message either.
    b->shared_mixer()->poisoned = true;
    EXPECT_TRUE(b->open_output());  // still opens
    EXPECT_EQ(device->streams_built, 1);
    EXPECT_EQ(b->play_profile("Nope", std::nullopt), 0u);
    EXPECT_EQ(b->voice_count(), 0u);
    EXPECT_EQ(b->status_line(), "kr-audio mixer, output Speakers (48000 Hz, 2 ch), 0 sources");
    EXPECT_FALSE(b->set_channel_volume(1, 1.0f));
    EXPECT_EQ(b->find_profile("Beep"), std::nullopt);
    EXPECT_TRUE(b->update().empty());
    // The callback still has to fill the buffer, and it does so with silence instead of the Beep
    // voice.
    EXPECT_EQ(device->pull<float>(1), (std::vector<float>{0.0f, 0.0f}));
}

}  // namespace
}  // namespace kr::audio
