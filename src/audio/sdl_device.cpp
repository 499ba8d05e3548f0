/*
 * Implements the audio device and stream interfaces on SDL2's callback audio. The device starts
 * SDL's audio subsystem on the first call that needs it and remembers the outcome. The probe for a
 * default output stores the device's name and spec, and the name and configuration getters only
 * read what it stored, so it has to run before them. Building a stream translates the sample
 * format, opens the default device and leaves it paused until play is called. From then on SDL
 * calls back for data, and the raw buffer goes to the caller's callback with its length in
 * samples.
 */
#include "audio/sdl_device.h"

#include <SDL.h>

namespace kr::audio {

namespace {

// When the driver knows nothing of its device's configuration, the stream
// asks for this one and SDL converts.
constexpr OutputConfig kFallbackConfig{2, 48000, SampleFormat::f32};

// Byte order is dropped here: AUDIO_S16LSB and AUDIO_S16MSB both give i16. to_sdl later asks for
// the machine's own order, and SDL converts to what the device needs.
std::optional<SampleFormat> from_sdl(SDL_AudioFormat format) {
    switch (format) {
        case AUDIO_S8:
            return SampleFormat::i8;
        case AUDIO_U8:
            return SampleFormat::u8;
        case AUDIO_S16LSB:
        case AUDIO_S16MSB:
            return SampleFormat::i16;
        case AUDIO_U16LSB:
        case AUDIO_U16MSB:
            return SampleFormat::u16;
        case AUDIO_S32LSB:
        case AUDIO_S32MSB:
            return SampleFormat::i32;
        case AUDIO_F32LSB:
        case AUDIO_F32MSB:
            return SampleFormat::f32;
        default:
            return std::nullopt;
    }
}

// The SYS constants are in native byte order, so the data callback can write plain numbers. A
// format without a case gives none, which build_stream reports as an error.
std::optional<SDL_AudioFormat> to_sdl(SampleFormat format) {
    switch (format) {
        case SampleFormat::f32:
            return AUDIO_F32SYS;
        case SampleFormat::i16:
            return AUDIO_S16SYS;
        case SampleFormat::u16:
            return AUDIO_U16SYS;
        case SampleFormat::i32:
            return AUDIO_S32SYS;
        default:
            return std::nullopt;
    }
}

// SDL gives an empty string when no error was set, so an empty text is replaced too.
std::string sdl_error() {
    const char* text = SDL_GetError();
    return text != nullptr && *text != '\0' ? text : "unknown SDL error";
}

// SDL holds this object's address as the callback's user data, so the object must not move between
// open and destruction. The destructor's body closes the device before the members go, so data_
// outlives the last callback.
class SdlStream final : public DeviceStream {
public:
    SdlStream(DataCallback data, std::size_t sample_bytes)
        : data_(std::move(data)), sample_bytes_(sample_bytes) {}
    ~SdlStream() override {
        if (id_ != 0) {
            SDL_CloseAudioDevice(id_);  // returns once the callback has
        }
    }

    Result<SDL_AudioDeviceID> open(const OutputConfig& config, SDL_AudioFormat format) {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(config.sample_rate);
        want.format = format;
        want.channels = static_cast<Uint8>(config.channels);
        want.samples = 0;  // the driver's default buffer size
        want.callback = &SdlStream::fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        // The null name picks the default device and the first 0 means playback. The last 0 allows
        // no changes: SDL converts to the wanted spec, so `have` needs no check.
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id_ == 0) {
            return err(sdl_error());
        }
        return id_;
    }

    Status play() override {
        // A device opens paused, and 0 unpauses it. The call returns nothing, so the status is
        // read to learn whether it plays.
        SDL_PauseAudioDevice(id_, 0);
        if (SDL_GetAudioDeviceStatus(id_) != SDL_AUDIO_PLAYING) {
            return err(sdl_error());
        }
        return {};
    }

private:
    static void SDLCALL fill(void* user, Uint8* bytes, int length) {
        auto* self = static_cast<SdlStream*>(user);
        // SDL counts bytes, the callback samples over all channels: 4096 bytes of f32 are 1024
        // samples, or 512 stereo frames. This runs on SDL's audio thread.
        self->data_(bytes, static_cast<std::size_t>(length) / self->sample_bytes_);
    }

    DataCallback data_;
    std::size_t sample_bytes_;
    SDL_AudioDeviceID id_ = 0;
};

class SdlAudioDevice final : public AudioDevice {
public:
    ~SdlAudioDevice() override {
        // SDL counts subsystem starts, so only a start that succeeded may be matched by a quit.
        if (started_ && *started_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    std::string host_name() override {
        const char* driver = start() ? SDL_GetCurrentAudioDriver() : nullptr;
        return driver != nullptr ? driver : "none";
    }

    bool has_default_output() override {
        if (!start()) {
            return false;
        }
        char* name = nullptr;
        SDL_AudioSpec spec{};
        if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
            // SDL allocated the name, so it is copied before SDL_free releases it.
            default_name_ = name != nullptr ? std::optional<std::string>(name) : std::nullopt;
            default_spec_ = spec;
            SDL_free(name);
            return true;
        }
        // Reached when SDL cannot tell the default device; the first listed one stands in. A
        // negative count means the list is unknown and is treated like no device.
        if (SDL_GetNumAudioDevices(0) <= 0) {
            return false;
        }
        const char* first = SDL_GetAudioDeviceName(0, 0);
        default_name_ = first != nullptr ? std::optional<std::string>(first) : std::nullopt;
        if (SDL_GetAudioDeviceSpec(0, 0, &spec) == 0) {
            default_spec_ = spec;
        }
        return true;
    }

    std::optional<std::string> device_name() override { return default_name_; }

    Result<OutputConfig> default_config() override {
        if (!default_spec_ || default_spec_->freq <= 0 || default_spec_->channels == 0) {
            return kFallbackConfig;
        }
        const std::optional<SampleFormat> format = from_sdl(default_spec_->format);
        // An unknown format replaces only the format: 2 channels at 44100 Hz stay and are paired
        // with f32.
        return OutputConfig{default_spec_->channels,
                            static_cast<std::uint32_t>(default_spec_->freq),
                            format.value_or(kFallbackConfig.format)};
    }

    Result<std::unique_ptr<DeviceStream>> build_stream(const OutputConfig& config,
                                                       DataCallback data,
                                                       StreamErrorCallback) override {
        // SDL2 has no error callback for a running device: a lost device
        // simply stops calling back, which the Mixer's upkeep covers.
        const std::optional<SDL_AudioFormat> format = to_sdl(config.format);
        if (!format) {
            return err("unsupported sample format " +
                       std::string(sample_format_name(config.format)));
        }
        auto stream = std::make_unique<SdlStream>(std::move(data), SDL_AUDIO_BITSIZE(*format) / 8);
        // After a failed open id_ is still 0, so destroying the stream closes nothing.
        KR_CHECK(stream->open(config, *format));
        return std::unique_ptr<DeviceStream>(std::move(stream));
    }

private:
    // SDL's audio starts with the first open, not with the backend.
    bool start() {
        if (!started_) {
            started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        }
        return *started_;
    }

    // Unset means not tried yet, false means the start failed. A failure is kept, so later calls
    // do not try again.
    std::optional<bool> started_;
    std::optional<std::string> default_name_;
    std::optional<SDL_AudioSpec> default_spec_;
};

}  // namespace

std::unique_ptr<AudioDevice> create_sdl_audio_device() {
    return std::make_unique<SdlAudioDevice>();
}

}  // namespace kr::audio
