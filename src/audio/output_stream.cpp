/*
 * Carries the mix from the Mixer to the device. open_output_stream reads the device's
 * configuration, picks a callback for its sample format and starts the stream; from then on the
 * device calls that callback, which renders stereo floats into the stream's scratch and converts
 * them frame by frame. The engine and audio threads meet at the SharedMixer's lock, held for the
 * rendering but not for the conversion.
 */
#include "audio/output_stream.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "audio/mix.h"

namespace kr::audio {

namespace {

// The unnamed second parameter of these overloads carries no value; its type alone selects the
// conversion. Floats pass unchanged, without clamping.
float to_device(float v, float) {
    return v;
}
std::int16_t to_device(float v, std::int16_t) {
    if (std::isnan(v)) {
        return 0;  // a NaN has no integer value
    }
    // Full scale is lopsided: -1.0 gives -32768, while 1.0 would give 32768 and is clamped to
    // 32767. 0.5 gives 16384.
    return static_cast<std::int16_t>(std::clamp(v * 32768.0f, -32768.0f, 32767.0f));
}
std::uint16_t to_device(float v, std::uint16_t) {
    // Flipping the top bit shifts the signed range up by 32768, so -32768 becomes 0, silence 32768
    // and 32767 becomes 65535.
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(to_device(v, std::int16_t{})) ^
                                      0x8000u);
}
std::int32_t to_device(float v, std::int32_t) {
    if (std::isnan(v)) {
        return 0;
    }
    // Worked out in double because a float cannot hold 2147483647; it would round to 2147483648,
    // one too many for the cast.
    const double scaled = std::trunc(static_cast<double>(v) * 2147483648.0);
    return static_cast<std::int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

// Mixes one buffer's frames into the scratch under the lock; silence when
// the lock is poisoned or the mix faults (which poisons it).
void mix_into_scratch(CallbackState& state, std::size_t frames) {
    // Two floats per frame whatever the device's channel count, since the mix is stereo. The
    // scratch belongs to this stream alone, so it is sized before the lock is taken.
    state.scratch.resize(2 * frames);
    SharedMixer& shared = *state.mixer;
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.poisoned) {
        try {
            render_mix(shared.mixer, state.scratch);
            return;
        } catch (...) {
            // Nothing may unwind into the audio library's thread.
            shared.poisoned = true;
        }
    }
    // Also overwrites whatever a mix that faulted halfway, or the previous buffer, left in the
    // scratch.
    std::fill(state.scratch.begin(), state.scratch.end(), 0.0f);
}

template <typename T>
void fill_device_buffer(CallbackState& state, std::span<T> out) {
    // A channel count of 0 is taken as 1, which keeps the division below defined.
    const std::size_t channels = std::max<std::size_t>(state.channels, 1);
    const std::size_t frames = out.size() / channels;
    mix_into_scratch(state, frames);
    for (std::size_t j = 0; j < frames; ++j) {
        const float left = state.scratch[2 * j];
        const float right = state.scratch[2 * j + 1];
        T* frame = out.data() + j * channels;
        // A mono device gets the average of both sides: 0.5 and 0.1 give 0.3. Averaging instead of
        // adding keeps two full-scale sides within full scale.
        if (channels == 1) {
            frame[0] = to_device((left + right) * 0.5f, T{});
            continue;
        }
        frame[0] = to_device(left, T{});
        frame[1] = to_device(right, T{});
        // Channels past the first two are silent. The zero goes through to_device because silence
        // is not 0 in every format; for u16 it is 32768.
        for (std::size_t c = 2; c < channels; ++c) {
            frame[c] = to_device(0.0f, T{});
        }
    }
}

template <typename T>
DataCallback typed_callback(std::shared_ptr<CallbackState> state) {
    // The callback owns a share of the state, which in turn holds the Mixer, so both live as long
    // as the device keeps the callback. `samples` counts values, not bytes.
    return [state = std::move(state)](void* data, std::size_t samples) {
        output_callback(*state, std::span<T>(static_cast<T*>(data), samples));
    };
}

std::string device_error(const std::string& device, const std::string& text) {
    return "audio device " + device + ": " + text;
}

// A running stream's fault is reported on the device's audio thread; it
// waits among the Mixer's messages for the engine thread, which logs them.
StreamErrorCallback stream_error_report(std::shared_ptr<SharedMixer> mixer) {
    // The report takes the Mixer's lock itself, and the mutex is not recursive, so it must not be
    // called by a thread already holding it. Once the lock is poisoned the text is dropped.
    return [mixer = std::move(mixer)](const std::string& error) {
        (void)with_mixer(*mixer, [&](Mixer& m) {
            m.messages.push_back("kr-audio: output stream error: " + error);
        });
    };
}

}  // namespace

DeviceStream::~DeviceStream() = default;
AudioDevice::~AudioDevice() = default;

std::string_view sample_format_name(SampleFormat format) {
    // The order must match SampleFormat, whose value is the index. The views point at string
    // literals and stay valid after the return.
    constexpr std::array<std::string_view, 10> kNames = {"i8",  "i16", "i32", "i64", "u8",
                                                         "u16", "u32", "u64", "f32", "f64"};
    return kNames[static_cast<std::size_t>(format)];
}

void output_callback(CallbackState& state, std::span<float> out) {
    fill_device_buffer(state, out);
}
void output_callback(CallbackState& state, std::span<std::int16_t> out) {
    fill_device_buffer(state, out);
}
void output_callback(CallbackState& state, std::span<std::uint16_t> out) {
    fill_device_buffer(state, out);
}
void output_callback(CallbackState& state, std::span<std::int32_t> out) {
    fill_device_buffer(state, out);
}

// The Mixer gets the device's rate before the stream is built, since a callback may run as soon as
// play is called and would otherwise mix at the old rate. The lock is free again by then, so
// callbacks can take it.
Result<OutputStream> open_output_stream(AudioDevice& device,
                                        const std::shared_ptr<SharedMixer>& mixer) {
    if (!device.has_default_output()) {
        return err("no audio output device (host " + device.host_name() + ")");
    }
    const std::string name = device.device_name().value_or("<unknown>");
    Result<OutputConfig> config = device.default_config();
    if (!config.ok()) {
        return err(device_error(name, config.error()));
    }
    (void)with_mixer(
        *mixer, [&](Mixer& m) { m.output_rate = std::max<std::uint32_t>(config->sample_rate, 1); });
    auto state = std::make_shared<CallbackState>();
    state->mixer = mixer;
    state->channels = config->channels;
    DataCallback data;
    switch (config->format) {
        case SampleFormat::f32:
            data = typed_callback<float>(state);
            break;
        case SampleFormat::i16:
            data = typed_callback<std::int16_t>(state);
            break;
        case SampleFormat::u16:
            data = typed_callback<std::uint16_t>(state);
            break;
        case SampleFormat::i32:
            data = typed_callback<std::int32_t>(state);
            break;
        default:
            return err(device_error(name, "unsupported sample format " +
                                              std::string(sample_format_name(config->format))));
    }
    // Gives up the local share, leaving the callback as the state's owner; the state and its hold
    // on the Mixer then end with the callback.
    state.reset();
    Result<std::unique_ptr<DeviceStream>> stream =
        device.build_stream(*config, std::move(data), stream_error_report(mixer));
    if (!stream.ok()) {
        return err(device_error(name, stream.error()));
    }
    // On a failed start the local result still owns the stream and destroys it on return.
    if (Status started = (*stream)->play(); !started.ok()) {
        return err(device_error(name, started.error()));
    }
    return OutputStream{std::move(stream).value(), name, config->sample_rate, config->channels};
}

}  // namespace kr::audio
