#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Everything the engine may ask of the sound side, in one table of operations
// so that a test can stand in for the whole of it. Shaped after an
// OpenAL-style layer (string queries, integer voice handles, numbered
// parameters) although a software mixer of our own sits behind it.
//
// Every operation is called on the engine thread. None reports an error to
// its caller: a failing operation answers its neutral value (handle 0, false,
// 0, nothing) and queues a text that `update` hands to the host, which prints
// each as "audio: {}".
namespace kr::audio {

// Names a voice of the mixer; 0 names none.
using VoiceHandle = std::uint32_t;

// x, y, z in world units.
using Vec3 = std::array<float, 3>;

// Where a voice plays; a voice created without one takes the listener's
// position at that moment.
using Position = std::optional<Vec3>;

// The fields of one sound definition record, (key, value) in record order.
using DefinitionFields = std::vector<std::pair<std::string, std::string>>;

// Voice parameters: 0 and 1 both set the volume, 2 the pitch.
inline constexpr std::uint8_t kVoiceParamVolume = 0;
inline constexpr std::uint8_t kVoiceParamPitch = 2;
// The one vector parameter.
inline constexpr std::uint8_t kVoiceVectorPosition = 3;
// Listener parameters: 0 and 1 both set the master gain.
inline constexpr std::uint8_t kListenerParamGain = 1;

// Channel volumes are numbered 0 to kChannelCount - 1.
inline constexpr std::uint32_t kChannelCount = 32;

// The order of the operations is part of the contract: keep it.
struct AudioBackend {
    virtual ~AudioBackend();

    // Opens the output device when sound is enabled and none is open, then
    // preloads every preload-flagged sound. False when the device would not
    // open: the game goes on silent, and `update` hands over the reason.
    virtual bool open_output() = 0;
    // Releases every voice and drops the device stream.
    virtual void close_output() = 0;
    // "AL_VENDOR", "AL_VERSION", "AL_RENDERER", "AL_EXTENSIONS" (any ASCII
    // case); unknown queries answer the empty text.
    virtual std::string get_string(std::string_view query) = 0;
    // Creates and starts a voice from the named sound profile.
    virtual VoiceHandle play_profile(std::string_view sound, const Position& position) = 0;
    // Starts a voice made by create_voice; 0 when no such voice exists.
    virtual VoiceHandle start_voice(VoiceHandle voice) = 0;
    // A stopped voice: the named description applied to `file` when one is
    // given, else the named profile.
    virtual VoiceHandle create_voice(std::string_view name, std::optional<std::string_view> file,
                                     const Position& position) = 0;
    // Removes the voice; an unknown handle is ignored.
    virtual void stop_voice(VoiceHandle voice) = 0;
    // Removes every voice; the music track state stays.
    virtual void stop_all() = 0;
    virtual void set_voice_param(VoiceHandle voice, std::uint8_t param, float value) = 0;
    virtual void set_voice_vector(VoiceHandle voice, std::uint8_t param, const Vec3& value) = 0;
    virtual void set_listener_gain(std::uint8_t param, float value) = 0;
    // True exactly when the channel exists.
    virtual bool set_channel_volume(std::uint32_t channel, float volume) = 0;
    // 0.0 for a channel that does not exist.
    virtual float channel_volume(std::uint32_t channel) = 0;
    // Loads the sound file (through the cache) and answers its length.
    virtual std::uint32_t wave_length_ms(std::string_view file) = 0;
    virtual void set_listener(const Vec3& position, const Vec3& forward, const Vec3& up) = 0;
    // An empty track name stops the music and answers true.
    virtual bool play_music(std::string_view track) = 0;
    virtual void stop_music() = 0;
    // The texts queued since the last call, the backend's own before the
    // mixer's, oldest first.
    virtual std::vector<std::string> update() = 0;
    virtual std::string status_line() = 0;
    // Stopped voices included.
    virtual std::size_t voice_count() = 0;
    // Adds or updates one "SoundDef", "SoundDescDef" or "MusicDef" record;
    // other classes are ignored. The texts are only borrowed for the call.
    virtual void register_definitions(std::string_view class_name, std::string_view name,
                                      const DefinitionFields& fields) = 0;
    // The stored name (as registered) of the profile, or else the
    // description, of that name in any ASCII case.
    virtual std::optional<std::string> find_profile(std::string_view sound) = 0;
    virtual std::optional<std::string> find_music_track(std::string_view track) = 0;
    // The text of the sound description of that name (ASCII case ignored).
    virtual std::optional<std::string> find_description(std::string_view name) = 0;
};

}  // namespace kr::audio
