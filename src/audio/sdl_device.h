#pragma once

#include <memory>

#include "audio/output_stream.h"

// The device layer over SDL2's audio: its current driver, the default output
// device and a stream opened in that device's own configuration.
namespace kr::audio {

std::unique_ptr<AudioDevice> create_sdl_audio_device();

}  // namespace kr::audio
