#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_index.h"
#include "audio/audio_backend.h"
#include "audio/mixer.h"
#include "audio/output_stream.h"
#include "platform/clock.h"

// The engine's AudioBackend over the software mixer: each operation takes the
// Mixer's lock once; failures become texts for `update` and a neutral answer.
namespace kr::audio {

class MixerBackend final : public AudioBackend {
public:
    // A Mixer at 44,100 Hz over an empty sound database whose files are the
    // asset index's. Opens no device: `open_output` does, through `device`,
    // when sound is enabled.
    MixerBackend(const assets::AssetIndex& files, bool sound_enabled,
                 std::unique_ptr<AudioDevice> device, std::shared_ptr<const platform::Clock> clock);
    ~MixerBackend() override;

    bool open_output() override;
    void close_output() override;
    std::string get_string(std::string_view query) override;
    VoiceHandle play_profile(std::string_view sound, const Position& position) override;
    VoiceHandle start_voice(VoiceHandle voice) override;
    VoiceHandle create_voice(std::string_view name, std::optional<std::string_view> file,
                             const Position& position) override;
    void stop_voice(VoiceHandle voice) override;
    void stop_all() override;
    void set_voice_param(VoiceHandle voice, std::uint8_t param, float value) override;
    void set_voice_vector(VoiceHandle voice, std::uint8_t param, const Vec3& value) override;
    void set_listener_gain(std::uint8_t param, float value) override;
    bool set_channel_volume(std::uint32_t channel, float volume) override;
    float channel_volume(std::uint32_t channel) override;
    std::uint32_t wave_length_ms(std::string_view file) override;
    void set_listener(const Vec3& position, const Vec3& forward, const Vec3& up) override;
    bool play_music(std::string_view track) override;
    void stop_music() override;
    std::vector<std::string> update() override;
    std::string status_line() override;
    std::size_t voice_count() override;
    void register_definitions(std::string_view class_name, std::string_view name,
                              const DefinitionFields& fields) override;
    std::optional<std::string> find_profile(std::string_view sound) override;
    std::optional<std::string> find_music_track(std::string_view track) override;
    std::optional<std::string> find_description(std::string_view name) override;

    // The Mixer this backend and its output stream share.
    const std::shared_ptr<SharedMixer>& shared_mixer() const { return mixer_; }

private:
    template <typename T>
    T fold(std::optional<Result<T>> result, T neutral);
    void report_preload_failure(std::string_view name, const std::string& failure);

    std::unique_ptr<AudioDevice> device_;
    std::optional<OutputStream> output_;
    std::string output_name_ = "none";
    std::vector<std::string> messages_;
    std::shared_ptr<SharedMixer> mixer_;
    bool sound_enabled_;
    bool preload_on_register_ = false;
};

// The backend of a game with sound: output through SDL2's default device
// when `sound_enabled`, times from the system's monotonic clock.
std::unique_ptr<AudioBackend> create_audio_backend(const assets::AssetIndex& files,
                                                   bool sound_enabled);

}  // namespace kr::audio
