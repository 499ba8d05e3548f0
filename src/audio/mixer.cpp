/*
 * Creates, changes and removes voices in the Mixer's handle map, and keeps them moving in time
 * while no device pulls sound. Creation narrows down in steps: a profile or description is looked
 * up by name, the file name is resolved to a path, and create_voice_at_path opens a stream or
 * takes the cached sound and hands out the handle. Later calls find the voice by that handle and
 * do nothing when it is gone. The music voice sits in the same map, so removing voices here also
 * has to clear music_handle.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "audio/mix.h"
#include "platform/splitmix.h"

namespace kr::audio {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMusicSeedMix = platform::kGoldenGamma;
// A device whose last callback is younger than this counts as running, and upkeep then leaves the
// voices to it.
constexpr std::int64_t kDeviceAliveUs = 500'000;

// Nanoseconds since 1970 with the lowest bit cleared, mixed with a constant:
// odd, so never 0 as xorshift needs.
std::uint64_t music_seed() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A system clock set before 1970 gives a negative count; the constant alone then serves as the
    // seed.
    if (ns < 0) {
        return kMusicSeedMix;
    }
    return (static_cast<std::uint64_t>(ns) & ~std::uint64_t{1}) ^ kMusicSeedMix;
}

// True only when four bytes could be read and match, so a file that is too short or cannot be
// opened gives false and create_voice_at_path hands it to the cached loader.
bool starts_with_ogg_magic(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && std::string_view(magic, 4) == "OggS";
}

// Null for an unknown handle. The pointer survives other voices being added or removed, since map
// nodes do not move, but it ends with its own voice.
Voice* find_voice(Mixer& mixer, VoiceHandle handle) {
    const auto it = mixer.voices.find(handle);
    return it == mixer.voices.end() ? nullptr : &it->second;
}

float length_of(const Vec3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

Mixer::Mixer(std::uint32_t rate, SoundDatabase db, std::shared_ptr<const platform::Clock> c)
    : database(std::move(db)), output_rate(std::max<std::uint32_t>(rate, 1)), clock(std::move(c)) {
    // The array has no initial value in its declaration, so it must be filled before
    // channel_volume reads it.
    channel_volumes.fill(1.0f);
    // Replaces the default state of 1, with which every run would draw the same numbers.
    music.random_state = music_seed();
}

void queue_mixer_message(Mixer& mixer, std::string text) {
    if (mixer.messages.size() < kMaxMixerMessages) {
        mixer.messages.push_back(std::move(text));
    }
}

Result<VoiceHandle> create_profile_voice(Mixer& mixer, std::string_view name,
                                         const Position& position) {
    const SoundProfile* profile = find_sound_profile(mixer.database, name);
    if (profile == nullptr) {
        return err("unknown sound " + std::string(name));
    }
    // The description and the file name are copied out, so the arguments do not depend on the
    // database's entries while the next call may change the Mixer.
    const SoundDescription description = description_for_profile(mixer.database, *profile);
    const std::string file = profile->file;
    return create_file_voice(mixer, description, file, position);
}

Result<VoiceHandle> create_description_voice(Mixer& mixer, std::string_view name,
                                             std::string_view file, const Position& position) {
    const SoundDescription* description = find_sound_description(mixer.database, name);
    if (description == nullptr) {
        return err("unknown sound description " + std::string(name));
    }
    const SoundDescription copy = *description;
    return create_file_voice(mixer, copy, file, position);
}

Result<VoiceHandle> create_file_voice(Mixer& mixer, const SoundDescription& description,
                                      std::string_view file, const Position& position) {
    const std::optional<fs::path> path = resolve_sound_file(mixer.database, file);
    if (!path) {
        return err("audio file not found: " + std::string(file));
    }
    return create_voice_at_path(mixer, description, *path, position);
}

// The last step of every creation path. The source is loaded first and the Mixer's handle counter
// and voice map are touched afterwards, so a failed load uses up no handle and leaves no
// half-built voice.
Result<VoiceHandle> create_voice_at_path(Mixer& mixer, const SoundDescription& description,
                                         const fs::path& path, const Position& position) {
    Voice voice;
    // The streaming flag is a wish: a file without the Ogg signature is loaded whole through the
    // cache even when the description asks for streaming.
    if (description.is_streaming && starts_with_ogg_magic(path)) {
        KR_TRY(stream, open_vorbis_stream(path));
        voice.sample_rate = (*stream)->sample_rate();
        // At least 1, so that code dividing samples into frames never meets a channel count of 0.
        voice.channels = std::max<std::uint16_t>((*stream)->channels(), 1);
        voice.source = StreamingSource{std::move(stream).value(), {}, false};
    } else {
        KR_TRY(sound, load_cached_sound(mixer.cache, path));
        voice.sample_rate = (*sound)->sample_rate;
        voice.channels = std::max<std::uint16_t>((*sound)->channels, 1);
        voice.source = std::move(sound).value();
    }
    // After the highest value the count goes on at 1, because 0 means "no voice" to start_voice
    // and music_handle.
    const VoiceHandle handle = mixer.next_handle;
    mixer.next_handle =
        handle == std::numeric_limits<VoiceHandle>::max() ? VoiceHandle{1} : handle + 1;
    voice.description = description;
    voice.volume = description.volume;
    // Without a position the voice starts where the listener is at this moment; it does not follow
    // the listener afterwards.
    voice.position = position.value_or(mixer.listener_position);
    voice.looping = description.is_looping;
    mixer.voices.insert_or_assign(handle, std::move(voice));
    return handle;
}

Result<VoiceHandle> play_profile(Mixer& mixer, std::string_view name, const Position& position) {
    Result<VoiceHandle> handle = create_profile_voice(mixer, name, position);
    if (handle.ok()) {
        // The handle was inserted by the call above under the same lock, so at() finds it.
        mixer.voices.at(*handle).playing = true;
    }
    return handle;
}

VoiceHandle start_voice(Mixer& mixer, VoiceHandle handle) {
    Voice* voice = find_voice(mixer, handle);
    if (voice == nullptr) {
        return 0;
    }
    voice->playing = true;
    return handle;
}

void stop_voice(Mixer& mixer, VoiceHandle handle) {
    // Erasing an unknown handle does nothing. If the music voice goes, its handle must go too, or
    // play_music and stop_music would later act on a voice that no longer exists.
    mixer.voices.erase(handle);
    if (handle == mixer.music_handle) {
        mixer.music_handle = 0;
    }
}

void stop_all_voices(Mixer& mixer) {
    mixer.voices.clear();
    mixer.music_handle = 0;
}

void set_voice_param(Mixer& mixer, VoiceHandle handle, std::uint8_t param, float value) {
    Voice* voice = find_voice(mixer, handle);
    if (voice == nullptr) {
        return;
    }
    // Both 0 and 1 set the volume. It has no upper bound here, unlike the master gain and the
    // channel volumes: 2.5 stays 2.5.
    if (param == 0 || param == 1) {
        voice->volume = value >= 0.0f ? value : 0.0f;  // also 0 for a NaN
    } else if (param == kVoiceParamPitch) {
        // A NaN pitch would stall the voice for good; it plays at the normal
        // speed instead.
        voice->pitch = std::isnan(value) ? 1.0f : std::clamp(value, 0.01f, 16.0f);
    }
}

void set_voice_vector(Mixer& mixer, VoiceHandle handle, std::uint8_t param, const Vec3& value) {
    Voice* voice = find_voice(mixer, handle);
    if (voice != nullptr && param == kVoiceVectorPosition) {
        voice->position = value;
    }
}

void set_master_gain(Mixer& mixer, std::uint8_t param, float value) {
    if (param == 0 || param == 1) {
        // The NaN test is needed because clamp compares, every comparison with a NaN is false, and
        // the NaN would come through.
        mixer.master_gain = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    }
}

bool set_channel_volume(Mixer& mixer, std::uint32_t channel, float value) {
    if (channel >= kChannelCount) {
        return false;
    }
    mixer.channel_volumes[channel] = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return true;
}

float channel_volume(const Mixer& mixer, std::uint32_t channel) {
    return channel < kChannelCount ? mixer.channel_volumes[channel] : 0.0f;
}

void set_listener(Mixer& mixer, const Vec3& position, const Vec3& forward, const Vec3& up) {
    mixer.listener_position = position;
    const float f = length_of(forward);
    const float u = length_of(up);
    // Vectors too short to divide by keep the old orientation, and so does a NaN length, which
    // fails the comparison; the position above is taken either way. A forward of (0, 3, 4) has
    // length 5 and is stored as (0, 0.6, 0.8).
    if (f > 1e-6f && u > 1e-6f) {
        mixer.listener_forward = {forward[0] / f, forward[1] / f, forward[2] / f};
        mixer.listener_up = {up[0] / u, up[1] / u, up[2] / u};
    }
}

// A copy in ascending handle order, so a caller can stop voices while going through it.
std::vector<VoiceHandle> voice_handles(const Mixer& mixer) {
    std::vector<VoiceHandle> out;
    out.reserve(mixer.voices.size());
    for (const auto& entry : mixer.voices) {
        out.push_back(entry.first);
    }
    return out;
}

Result<std::uint32_t> sound_length_ms(Mixer& mixer, std::string_view file) {
    KR_TRY(sound, load_sound_by_file(mixer.database, mixer.cache, file));
    const SoundBuffer& buffer = **sound;
    // Samples are interleaved, so frames are samples divided by channels: 88200 stereo samples are
    // 44100 frames, which at 44100 Hz give 1000 ms.
    const std::size_t frames =
        buffer.samples.size() / std::max<std::size_t>(buffer.channels, std::size_t{1});
    const double ms =
        std::round(static_cast<double>(frames) /
                   static_cast<double>(std::max<std::uint32_t>(buffer.sample_rate, 1)) * 1000.0);
    // The upper bound is the largest 32-bit value; converting a larger double would be undefined.
    return static_cast<std::uint32_t>(std::clamp(ms, 0.0, 4294967295.0));
}

void upkeep(Mixer& mixer) {
    const std::int64_t now = mixer.clock->now_us();
    const std::optional<std::int64_t> previous = mixer.last_update_us;
    // Stored before the early returns, so ticks during which the device runs still move the
    // starting point and are not made up for later.
    mixer.last_update_us = now;
    if (mixer.last_callback_us &&
        std::max<std::int64_t>(now - *mixer.last_callback_us, 0) < kDeviceAliveUs) {
        return;
    }
    // The first upkeep has no earlier time to count from and only records its own.
    if (!previous) {
        return;
    }
    // Counts from the later of the two times, so no stretch is played twice. With the last
    // callback at 1,000,000, the last upkeep at 1,200,000 and now at 1,600,000, the callback is
    // 600,000 old and the voices move by 400,000 us, which is 19200 frames at 48000 Hz.
    const std::int64_t since =
        mixer.last_callback_us ? std::max(*previous, *mixer.last_callback_us) : *previous;
    const std::int64_t elapsed_us = now - since;
    // Whole seconds and the rest, each as a float, as the mix's clock reads.
    const float elapsed = static_cast<float>(elapsed_us / 1'000'000) +
                          static_cast<float>((elapsed_us % 1'000'000) * 1000) / 1e9f;
    const double frames =
        std::round(static_cast<double>(mixer.output_rate) * std::max(elapsed, 0.0f));
    if (!(frames > 0.0)) {
        return;
    }
    // The limit lies just below 2^64, above which the conversion to an integer would be undefined.
    const std::uint64_t n = frames >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max()
                                             : static_cast<std::uint64_t>(frames);
    std::vector<float> scratch;
    // The voices are handed over separately from the Mixer they came from. A moved-from map has no
    // specified content, hence the clear, and the map has to be put back after the call.
    VoiceMap voices = std::move(mixer.voices);
    mixer.voices.clear();
    advance_voices_silently(mixer, voices, n, scratch);
    mixer.voices = std::move(voices);
}

}  // namespace kr::audio
