/*
 * Carries out the engine's sound operations on a software mixer that the output stream shares.
 * Nearly every operation passes a small function to with_mixer, which runs it on the locked mixer
 * and returns an optional; when that is empty, the caller gets the operation's neutral value.
 * Errors go into messages_, which, like the other members used outside with_mixer, belongs to the
 * engine thread, and update hands them over together with the mixer's own texts. Definitions
 * registered before open_output are preloaded by it, later ones as they arrive.
 */
#include "audio/audio_interface.h"

#include <utility>

#include "audio/sdl_device.h"
#include "platform/ascii.h"

namespace kr::audio {

namespace {

// The mixer needs a rate from construction on, before any device is open; opening a stream
// replaces it.
constexpr std::uint32_t kStartRate = 44100;

// Gives the database its files; the sound definitions arrive later through register_definitions.
SoundDatabase database_over(const assets::AssetIndex& files) {
    SoundDatabase db;
    db.files = files;
    return db;
}

}  // namespace

// The device may be null, in which case open_output opens nothing and still succeeds. The mixer is
// held by shared_ptr because the output stream is given it as well.
MixerBackend::MixerBackend(const assets::AssetIndex& files, bool sound_enabled,
                           std::unique_ptr<AudioDevice> device,
                           std::shared_ptr<const platform::Clock> clock)
    : device_(std::move(device)),
      mixer_(std::make_shared<SharedMixer>(kStartRate, database_over(files), std::move(clock))),
      sound_enabled_(sound_enabled) {}

MixerBackend::~MixerBackend() {
    // The stream's callbacks end before the device layer goes.
    output_.reset();
}

// Flattens the two ways a mixer call can come back without a value. An empty optional gives the
// neutral value silently; a Result holding an error gives it too, but queues the error's text for
// update. Otherwise the value itself is moved out.
template <typename T>
T MixerBackend::fold(std::optional<Result<T>> result, T neutral) {
    if (!result) {
        return neutral;
    }
    if (!result->ok()) {
        messages_.push_back(std::move(*result).error());
        return neutral;
    }
    return std::move(*result).value();
}

void MixerBackend::report_preload_failure(std::string_view name, const std::string& failure) {
    messages_.push_back("preload " + std::string(name) + ": " + failure);
}

bool MixerBackend::open_output() {
    // Stays true when sound is disabled, no device was given or a stream is already open; only a
    // failed open makes it false.
    bool opened_or_not_asked = true;
    // Testing output_ keeps a second call from opening another stream, while after close_output a
    // new one can be opened.
    if (sound_enabled_ && !output_ && device_) {
        // Not under the lock: the open sets the Mixer's rate itself.
        Result<OutputStream> opened = open_output_stream(*device_, mixer_);
        if (!opened.ok()) {
            messages_.push_back("audio output unavailable, running silent: " + opened.error());
            opened_or_not_asked = false;
        } else {
            // Built before the stream is moved away on the next step. A device "Speakers" at 48000
            // Hz in stereo reads "Speakers (48000 Hz, 2 ch)".
            output_name_ = opened->device_name + " (" + std::to_string(opened->sample_rate) +
                           " Hz, " + std::to_string(opened->channel_count) + " ch)";
            output_ = std::move(opened).value();
        }
    }
    // Runs even when no stream is open. The failures are carried out of the locked call and queued
    // afterwards.
    const auto failures =
        with_mixer(*mixer_, [](Mixer& m) { return preload_all_profiles(m.database, m.cache); });
    if (failures) {
        for (const auto& [name, failure] : *failures) {
            report_preload_failure(name, failure);
        }
    }
    // From here on register_definitions preloads new sounds itself, as this pass has covered only
    // those registered so far.
    preload_on_register_ = true;
    return opened_or_not_asked;
}

void MixerBackend::close_output() {
    (void)with_mixer(*mixer_, [](Mixer& m) { stop_all_voices(m); });
    // After unlocking, so that the output thread can finish its last callback.
    output_.reset();
}

std::string MixerBackend::get_string(std::string_view query) {
    const std::string name = to_ascii_lower(query);
    if (name == "al_vendor") {
        return "kr-audio";
    }
    if (name == "al_version") {
        return "1.0 (software mixer)";
    }
    if (name == "al_renderer") {
        return "kr-audio mixer, output: " + output_name_;
    }
    // AL_EXTENSIONS has no branch of its own and gets the empty text here, like an unknown query.
    return {};
}

VoiceHandle MixerBackend::play_profile(std::string_view sound, const Position& position) {
    // The audio:: prefix reaches the free function; without it the name would find this member.
    // The type argument is spelled out because the literal 0 would deduce int and clash with
    // VoiceHandle.
    return fold<VoiceHandle>(
        with_mixer(*mixer_, [&](Mixer& m) { return audio::play_profile(m, sound, position); }), 0);
}

VoiceHandle MixerBackend::start_voice(VoiceHandle voice) {
    // The mixer function returns a plain handle rather than a Result, so there is no error text to
    // queue and fold is not needed.
    return with_mixer(*mixer_, [&](Mixer& m) { return audio::start_voice(m, voice); }).value_or(0);
}

VoiceHandle MixerBackend::create_voice(std::string_view name, std::optional<std::string_view> file,
                                       const Position& position) {
    return fold<VoiceHandle>(with_mixer(*mixer_,
                                        [&](Mixer& m) {
                                            // The file is dereferenced only on the branch where
                                            // one was given; without it the name is taken as a
                                            // profile's rather than a description's.
                                            return file ? create_description_voice(m, name, *file,
                                                                                   position)
                                                        : create_profile_voice(m, name, position);
                                        }),
                             0);
}

void MixerBackend::stop_voice(VoiceHandle voice) {
    (void)with_mixer(*mixer_, [&](Mixer& m) { audio::stop_voice(m, voice); });
}

void MixerBackend::stop_all() {
    (void)with_mixer(*mixer_, [](Mixer& m) { stop_all_voices(m); });
}

void MixerBackend::set_voice_param(VoiceHandle voice, std::uint8_t param, float value) {
    (void)with_mixer(*mixer_, [&](Mixer& m) { audio::set_voice_param(m, voice, param, value); });
}

void MixerBackend::set_voice_vector(VoiceHandle voice, std::uint8_t param, const Vec3& value) {
    (void)with_mixer(*mixer_, [&](Mixer& m) { audio::set_voice_vector(m, voice, param, value); });
}

void MixerBackend::set_listener_gain(std::uint8_t param, float value) {
    (void)with_mixer(*mixer_, [&](Mixer& m) { set_master_gain(m, param, value); });
}

// False stands both for a channel that does not exist and for a mixer call that gave no answer.
bool MixerBackend::set_channel_volume(std::uint32_t channel, float volume) {
    return with_mixer(*mixer_,
                      [&](Mixer& m) { return audio::set_channel_volume(m, channel, volume); })
        .value_or(false);
}

float MixerBackend::channel_volume(std::uint32_t channel) {
    return with_mixer(*mixer_, [&](Mixer& m) { return audio::channel_volume(m, channel); })
        .value_or(0.0f);
}

std::uint32_t MixerBackend::wave_length_ms(std::string_view file) {
    // A length of 0 may therefore mean a failed load, whose reason then comes out of update.
    return fold<std::uint32_t>(
        with_mixer(*mixer_, [&](Mixer& m) { return sound_length_ms(m, file); }), 0);
}

void MixerBackend::set_listener(const Vec3& position, const Vec3& forward, const Vec3& up) {
    (void)with_mixer(*mixer_, [&](Mixer& m) { audio::set_listener(m, position, forward, up); });
}

// Handles the same two failures as fold, but on success answers true without looking at the value
// the result carries.
bool MixerBackend::play_music(std::string_view track) {
    const auto played = with_mixer(*mixer_, [&](Mixer& m) { return audio::play_music(m, track); });
    if (!played) {
        return false;
    }
    if (!played->ok()) {
        messages_.push_back(played->error());
        return false;
    }
    return true;
}

void MixerBackend::stop_music() {
    (void)with_mixer(*mixer_, [](Mixer& m) { audio::stop_music(m); });
}

std::vector<std::string> MixerBackend::update() {
    std::vector<std::string> out = std::move(messages_);
    // A moved-from vector is valid but its contents are unspecified, so it is cleared before new
    // messages are added.
    messages_.clear();
    auto queued = with_mixer(*mixer_, [](Mixer& m) {
        // Upkeep comes first, so that any text it queues leaves with this same call. The exchange
        // empties the mixer's list, so each text is handed over once.
        upkeep(m);
        return std::exchange(m.messages, {});
    });
    // Without an answer from the mixer, the backend's own messages are still returned.
    if (queued) {
        out.insert(out.end(), std::make_move_iterator(queued->begin()),
                   std::make_move_iterator(queued->end()));
    }
    return out;
}

std::string MixerBackend::status_line() {
    // Fetched through its own with_mixer call, which is finished before the text is put together.
    const std::size_t voices = voice_count();
    return "kr-audio mixer, output " + output_name_ + ", " + std::to_string(voices) + " sources";
}

std::size_t MixerBackend::voice_count() {
    return with_mixer(*mixer_, [](Mixer& m) { return voice_handles(m).size(); }).value_or(0);
}

void MixerBackend::register_definitions(std::string_view class_name, std::string_view name,
                                        const DefinitionFields& fields) {
    // Before open_output the flag is false and nothing is loaded here. The class name is compared
    // in any ASCII case, so "sounddef" counts too.
    const bool preload = preload_on_register_ && equals_ignore_ascii_case(class_name, "SoundDef");
    const auto failure = with_mixer(*mixer_, [&](Mixer& m) -> std::optional<std::string> {
        (void)register_definition(m.database, class_name, name, fields);
        // Must follow the registration, since it works on the profile of that name in the
        // database. Both steps share one with_mixer call, so the lock is not released between
        // them.
        return preload ? preload_profile(m.database, m.cache, name) : std::nullopt;
    });
    // Two layers of optional: the outer one says whether the mixer call answered, the inner one
    // whether the preload failed. Only when both are set is there a text to report.
    if (failure && *failure) {
        report_preload_failure(name, **failure);
    }
}

std::optional<std::string> MixerBackend::find_profile(std::string_view sound) {
    return with_mixer(
               *mixer_,
               [&](Mixer& m) -> std::optional<std::string> {
                   // A profile wins over a description of the same name. The name is copied into
                   // the returned string while the mixer is still locked, so no pointer into the
                   // database leaves the call.
                   if (const SoundProfile* p = find_sound_profile(m.database, sound)) {
                       return p->name;
                   }
                   if (const SoundDescription* d = find_sound_description(m.database, sound)) {
                       return d->name;
                   }
                   return std::nullopt;
               })
        .value_or(std::nullopt);
}

std::optional<std::string> MixerBackend::find_music_track(std::string_view track) {
    return with_mixer(*mixer_,
                      [&](Mixer& m) -> std::optional<std::string> {
                          // Returns the name as stored, which may differ from the spelling asked
                          // for.
                          if (const MusicTrack* t = audio::find_music_track(m.database, track)) {
                              return t->name;
                          }
                          return std::nullopt;
                      })
        .value_or(std::nullopt);
}

// A description keeps no text beyond its name: the name as registered.
std::optional<std::string> MixerBackend::find_description(std::string_view name) {
    return with_mixer(
               *mixer_,
               [&](Mixer& m) -> std::optional<std::string> {
                   if (const SoundDescription* d = find_sound_description(m.database, name)) {
                       return d->name;
                   }
                   return std::nullopt;
               })
        .value_or(std::nullopt);
}

std::unique_ptr<AudioBackend> create_audio_backend(const assets::AssetIndex& files,
                                                   bool sound_enabled) {
    // With sound disabled the backend gets no device but still a full mixer, so definitions,
    // lookups and voice handles go through the same code as with sound.
    return std::make_unique<MixerBackend>(files, sound_enabled,
                                          sound_enabled ? create_sdl_audio_device() : nullptr,
                                          std::make_shared<platform::SteadyClock>());
}

}  // namespace kr::audio
