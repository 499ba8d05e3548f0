#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/audio_clip.h"
#include "import/import_run.h"
#include "import/mapping.h"
#include "platform/result.h"

// The Sound entries of an import run: a new sound made from sounds the run
// wrote before, by the external encoder when one is configured and works,
// else by the built-in mixer (decode, filter graph, resample, level, WAV),
// else as a copy of the first source. Each step down leaves a warning; the
// entry fails only when its file cannot be written or nothing can be copied.
namespace kr::import {

// Ogg Vorbis or RIFF WAVE (16-bit PCM), told apart by the first bytes, as
// one mono clip: the mean of each frame's channels.
Result<AudioClip> decode_audio_file(std::string_view bytes);

// A 16-bit mono RIFF WAVE file of the clip; samples are clamped to -1..1.
std::string write_wav(const AudioClip& clip);

// Decodes the sources, runs the filter graph over them, brings the result to
// 44,100 Hz and to `level`, and gives it as WAV bytes.
Result<std::string> mix_and_level(std::span<const std::string> sources, std::string_view filter,
                                  const how::Level& level);

// The sources' bytes from the run's output directory, in order; the first
// that cannot be read fails with "{source}: {reason}".
Result<std::vector<std::string>> read_source_files(const ImportRun& run,
                                                   std::span<const std::string> from);

// What the report says, once for the whole import, when the built-in mixer
// made the sounds because no encoder program is installed (on Windows the
// rule): nothing went wrong, so no sound is named.
inline constexpr std::string_view kMixedByKorvel =
    "The game's combined sounds were mixed by Korvel itself.";

// The whole Sound entry: writes `asset` in the output directory and counts it.
Status convert_sound_entry(ImportRun& run, std::string_view asset, const how::Sound& sound);

}  // namespace kr::import
