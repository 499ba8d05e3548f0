#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "audio/mixer.h"

// The playing voices into one buffer of interleaved stereo float frames at
// the Mixer's output rate, and the same stepping without output for the
// upkeep. Runs with the Mixer's lock held.
namespace kr::audio {

// One buffer: zeroed, every playing voice added in handle order (finished
// voices removed), then clamped to -1..1. Sets the last callback time. An odd
// last sample stays 0.
void render_mix(Mixer& mixer, std::span<float> buffer);

// (left, right): the voice's gain, channel volume and master gain, and for a
// 3D voice the distance, cone and (mono only) pan.
std::pair<float, float> voice_gains(const Mixer& mixer, const Voice& voice);

// Adds `frames` output frames of the voice into `buffer` (a streaming voice
// always fills the whole buffer) and advances it; false once it finished.
// With both gains 0, or a buffer too short, a whole sound only advances.
bool mix_voice(Mixer& mixer, Voice& voice, float left, float right, std::span<float> buffer,
               std::uint64_t frames);

// Every playing voice of `voices` moved on by `frames` output frames without
// output (a stream by at most two seconds); finished voices removed.
void advance_voices_silently(Mixer& mixer, VoiceMap& voices, std::uint64_t frames,
                             std::vector<float>& scratch);

}  // namespace kr::audio
