#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "import/audio_clip.h"
#include "platform/result.h"

// The built-in mixer's filter graphs: the same graph text a `Sound` entry of
// the mapping hands to the external encoder (chains split at ";", [labels],
// filters split at ",", arguments at ":"), computed here on mono clips. It
// knows the filters the mapping's recipes use and "anull"; any other name is
// an error, so a recipe the mixer cannot follow fails instead of sounding
// different. The text is treated as outside input: every fault is an error
// text, never a crash.
//
// Filters: anull, asetpts (both pass the stream on), volume, asetrate,
// aresample, atrim, adelay, afade, lowpass, highpass, bass, asplit and amix.
// Input i of the graph is labelled "i:a"; the result is the stream labelled
// "out", else the last chain's last stream.
namespace kr::import {

// The most samples the streams of one graph may hold at once, unless the
// caller sets another limit (each stream counts one more than its samples,
// so that a split into many empty streams is bounded too): about 12 minutes
// at 44,100 Hz, far beyond any recipe's sound, small enough that a stray
// number cannot exhaust memory. Past it the filter that would grow the
// streams fails with "filter graph: {} needs more than {} samples" (its
// name, the limit).
inline constexpr std::uint64_t kMaxGraphSamples = std::uint64_t{1} << 25;

// Runs the graph over the inputs (copied; input i under the label "i:a").
// Fails with the first fault's text, all beginning "filter graph: ". A rate of
// 0, among the inputs or set by "asetrate" or "aresample", fails with "filter
// graph: bad number {}" (the argument as written, "0" for an input), since no
// resampling means anything at that rate. `max_samples` bounds what the
// streams hold (kMaxGraphSamples).
Result<AudioClip> run_filter_graph(std::span<const AudioClip> inputs, std::string_view graph,
                                   std::uint64_t max_samples = kMaxGraphSamples);

// How most filter arguments read: no text gives `fallback`; otherwise the
// text, trimmed, is a decimal number, or one followed by "dB" (the decibels
// turned into a factor, 10^(x / 20)). Fails with "filter graph: bad number {}"
// (the text as written).
Result<double> parse_gain_value(std::optional<std::string_view> text, double fallback);

}  // namespace kr::import
