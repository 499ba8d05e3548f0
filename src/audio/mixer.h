#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "audio/audio_backend.h"
#include "audio/music.h"
#include "audio/sound_db.h"
#include "audio/streaming.h"
#include "platform/clock.h"
#include "platform/result.h"

// The audio state of the program: the sound database and cache, every voice
// by handle, the listener, 32 channel volumes, the master gain, the output
// rate, the music and the texts waiting for the engine. The engine thread and
// the output thread share it behind one mutex (SharedMixer); every operation
// here expects its caller to hold that lock.
namespace kr::audio {

// A sound being played, or waiting to be started.
struct Voice {
    std::variant<std::shared_ptr<const SoundBuffer>, StreamingSource> source;
    // The description at creation; later registrations do not reach it.
    SoundDescription description;
    // Fractional source frame of the next output frame; for a stream counted
    // from the front of its ring.
    double read_position = 0.0;
    float volume = 1.0f;
    // 0.01 .. 16.
    float pitch = 1.0f;
    Vec3 position = {0.0f, 0.0f, 0.0f};
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 1;
    bool looping = false;
    bool playing = false;
    // Only the music voice: at the end of its file it goes on with the next
    // segment.
    bool music_segments = false;
};

using VoiceMap = std::map<VoiceHandle, Voice>;

// The mixer keeps at most this many texts for the engine; more are dropped.
inline constexpr std::size_t kMaxMixerMessages = 64;

struct Mixer {
    // An output rate of 0 is taken as 1. Times come from `clock` (the upkeep
    // and the mix read the same one).
    Mixer(std::uint32_t output_rate, SoundDatabase database,
          std::shared_ptr<const platform::Clock> clock);

    SoundDatabase database;
    MusicState music;
    std::vector<std::string> messages;
    // Microseconds of `clock`.
    std::optional<std::int64_t> last_update_us;
    std::optional<std::int64_t> last_callback_us;
    SoundCache cache;
    VoiceMap voices;
    std::array<float, kChannelCount> channel_volumes;
    Vec3 listener_position = {0.0f, 0.0f, 0.0f};
    Vec3 listener_forward = {0.0f, 1.0f, 0.0f};
    Vec3 listener_up = {0.0f, 0.0f, 1.0f};
    float master_gain = 1.0f;
    std::uint32_t output_rate;
    VoiceHandle next_handle = 1;
    VoiceHandle music_handle = 0;
    std::shared_ptr<const platform::Clock> clock;
};

// The Mixer as the two threads share it. `poisoned` is set when a fault
// aborted a holder of the lock; from then on nobody touches the Mixer.
struct SharedMixer {
    SharedMixer(std::uint32_t output_rate, SoundDatabase database,
                std::shared_ptr<const platform::Clock> clock)
        : mixer(output_rate, std::move(database), std::move(clock)) {}

    std::mutex mutex;
    bool poisoned = false;
    Mixer mixer;
};

// Runs `step` on the Mixer under the lock: nothing when the lock is poisoned;
// a fault that escapes the step poisons the lock and goes on.
template <typename Step>
auto with_mixer(SharedMixer& shared, Step&& step)
    -> std::optional<std::conditional_t<std::is_void_v<decltype(step(shared.mixer))>, bool,
                                        decltype(step(shared.mixer))>> {
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.poisoned) {
        return std::nullopt;
    }
    try {
        if constexpr (std::is_void_v<decltype(step(shared.mixer))>) {
            step(shared.mixer);
            return true;
        } else {
            return step(shared.mixer);
        }
    } catch (...) {
        shared.poisoned = true;
        throw;
    }
}

// Queues a text for the engine, dropped when kMaxMixerMessages are waiting.
void queue_mixer_message(Mixer& mixer, std::string text);

// Voice creation: each gives the new voice's handle (the voice is stopped)
// or the error text, and leaves the Mixer unchanged on an error.
Result<VoiceHandle> create_profile_voice(Mixer& mixer, std::string_view name,
                                         const Position& position);
Result<VoiceHandle> create_description_voice(Mixer& mixer, std::string_view description,
                                             std::string_view file, const Position& position);
Result<VoiceHandle> create_file_voice(Mixer& mixer, const SoundDescription& description,
                                      std::string_view file, const Position& position);
Result<VoiceHandle> create_voice_at_path(Mixer& mixer, const SoundDescription& description,
                                         const std::filesystem::path& path,
                                         const Position& position);
// create_profile_voice, started.
Result<VoiceHandle> play_profile(Mixer& mixer, std::string_view name, const Position& position);

// The handle when the voice exists (now playing), else 0.
VoiceHandle start_voice(Mixer& mixer, VoiceHandle handle);
void stop_voice(Mixer& mixer, VoiceHandle handle);
// Every voice goes; the music state stays.
void stop_all_voices(Mixer& mixer);

void set_voice_param(Mixer& mixer, VoiceHandle handle, std::uint8_t param, float value);
void set_voice_vector(Mixer& mixer, VoiceHandle handle, std::uint8_t param, const Vec3& value);
void set_master_gain(Mixer& mixer, std::uint8_t param, float value);
bool set_channel_volume(Mixer& mixer, std::uint32_t channel, float value);
float channel_volume(const Mixer& mixer, std::uint32_t channel);
// The orientation changes only when both vectors have a length.
void set_listener(Mixer& mixer, const Vec3& position, const Vec3& forward, const Vec3& up);

std::vector<VoiceHandle> voice_handles(const Mixer& mixer);
Result<std::uint32_t> sound_length_ms(Mixer& mixer, std::string_view file);

// Once per engine tick: when the device has not called back for half a
// second (or there is none), moves the playing voices on by the time since
// the last upkeep or callback, without output.
void upkeep(Mixer& mixer);

}  // namespace kr::audio
