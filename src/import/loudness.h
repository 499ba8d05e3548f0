#pragma once

#include "import/audio_clip.h"

// The built-in mixer's loudness measure, after ITU-R BS.1770: K-weighting
// designed for the clip's own rate, 400 ms blocks overlapping by 75 %, the
// absolute gate at -70 LUFS and the relative gate 10 LU below the gated mean.
// The external encoder's ebur128 filter measures the same quantity; this one
// needs no program.
namespace kr::import {

// What a clip with no block above the gates measures: the loudness of a
// power of 10^-20.
inline constexpr double kSilenceLufs = -200.691;

// The integrated loudness of the clip in LUFS. A clip shorter than one block
// counts as one block filled up with silence. Works on a copy; never fails.
double integrated_loudness(const AudioClip& clip);

}  // namespace kr::import
