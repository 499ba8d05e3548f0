#include "audio/audio_backend.h"

namespace kr::audio {

// Defined here so that the interface's table of operations has one home.
AudioBackend::~AudioBackend() = default;

}  // namespace kr::audio
