#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/output_stream.h"

// Stands in for the sound device: the test decides what the device reports
// and pulls buffers through the stream's data callback itself, on its own
// thread, as the device's audio thread would.
namespace kr::test {

struct FakeDeviceState {
    std::string host = "Fake";
    bool has_output = true;
    std::optional<std::string> name = "Speakers";
    audio::OutputConfig config{2, 48000, audio::SampleFormat::f32};
    // Set to make the step fail with that text.
    std::optional<std::string> config_error;
    std::optional<std::string> build_error;
    std::optional<std::string> play_error;

    // The running stream's callbacks; empty while no stream lives.
    audio::DataCallback data;
    audio::StreamErrorCallback error;
    bool playing = false;
    int streams_built = 0;

    // One device buffer of `frames` frames in the stream's format T.
    template <typename T>
    std::vector<T> pull(std::size_t frames) {
        std::vector<T> out(frames * config.channels);
        if (data) {
            data(out.data(), out.size());
        }
        return out;
    }
};

class FakeAudioDevice final : public audio::AudioDevice {
public:
    explicit FakeAudioDevice(std::shared_ptr<FakeDeviceState> state) : state_(std::move(state)) {}

    std::string host_name() override { return state_->host; }
    bool has_default_output() override { return state_->has_output; }
    std::optional<std::string> device_name() override { return state_->name; }
    Result<audio::OutputConfig> default_config() override {
        if (state_->config_error) {
            return err(*state_->config_error);
        }
        return state_->config;
    }
    Result<std::unique_ptr<audio::DeviceStream>> build_stream(
        const audio::OutputConfig&, audio::DataCallback data,
        audio::StreamErrorCallback error) override {
        if (state_->build_error) {
            return err(*state_->build_error);
        }
        ++state_->streams_built;
        state_->data = std::move(data);
        state_->error = std::move(error);
        return std::unique_ptr<audio::DeviceStream>(new Stream(state_));
    }

private:
    struct Stream final : audio::DeviceStream {
        explicit Stream(std::shared_ptr<FakeDeviceState> s) : state(std::move(s)) {}
        ~Stream() override {
            state->data = nullptr;
            state->error = nullptr;
            state->playing = false;
        }
        Status play() override {
            if (state->play_error) {
                return err(*state->play_error);
            }
            state->playing = true;
            return {};
        }
        std::shared_ptr<FakeDeviceState> state;
    };

    std::shared_ptr<FakeDeviceState> state_;
};

}  // namespace kr::test
