#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/mixer.h"
#include "platform/result.h"

// The Mixer to the sound device: a stream in the default output device's own
// configuration whose data callback, on the device's audio thread, mixes
// under the Mixer's lock and converts the stereo floats to the device's
// channels and sample format. The device is reached through a small device
// layer (AudioDevice) that tests replace.
namespace kr::audio {

// The sample formats a device may ask for, named as the logs print them.
enum class SampleFormat { i8, i16, i32, i64, u8, u16, u32, u64, f32, f64 };
std::string_view sample_format_name(SampleFormat format);

struct OutputConfig {
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 44100;
    SampleFormat format = SampleFormat::f32;
};

// Fills one device buffer of `samples` values in the stream's format, whole
// frames interleaved in the device's channel order.
using DataCallback = std::function<void(void* data, std::size_t samples)>;
// Reports a fault of a running stream.
using StreamErrorCallback = std::function<void(const std::string& error)>;

// A built stream. Destroying it stops the callbacks (the last one has
// returned when the destructor does).
struct DeviceStream {
    virtual ~DeviceStream();
    virtual Status play() = 0;
};

// The device layer: the audio library's default output device.
struct AudioDevice {
    virtual ~AudioDevice();
    // The library's name for the system it talks to.
    virtual std::string host_name() = 0;
    virtual bool has_default_output() = 0;
    // None when the library knows no name.
    virtual std::optional<std::string> device_name() = 0;
    virtual Result<OutputConfig> default_config() = 0;
    virtual Result<std::unique_ptr<DeviceStream>> build_stream(const OutputConfig& config,
                                                               DataCallback data,
                                                               StreamErrorCallback error) = 0;
};

// A running output, owned by the audio interface.
struct OutputStream {
    std::unique_ptr<DeviceStream> stream;
    std::string device_name;
    std::uint32_t sample_rate = 0;
    std::uint16_t channel_count = 0;
};

// Opens and starts the default device's stream and sets the Mixer's output
// rate to the device's (before the format is looked at). A fault the running
// stream reports joins the Mixer's messages as "kr-audio: output stream
// error: {}". Failures: "no audio
// output device (host {})", "audio device {}: {}" and "audio device {}:
// unsupported sample format {}".
Result<OutputStream> open_output_stream(AudioDevice& device,
                                        const std::shared_ptr<SharedMixer>& mixer);

// What one callback does, per stream. Exposed for the tests of the format
// conversions.
struct CallbackState {
    std::vector<float> scratch;
    std::shared_ptr<SharedMixer> mixer;
    std::uint16_t channels = 2;
};
void output_callback(CallbackState& state, std::span<float> out);
void output_callback(CallbackState& state, std::span<std::int16_t> out);
void output_callback(CallbackState& state, std::span<std::uint16_t> out);
void output_callback(CallbackState& state, std::span<std::int32_t> out);

}  // namespace kr::audio
