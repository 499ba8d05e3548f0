#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "audio/sound_db.h"
#include "platform/result.h"

// The music player: one track at a time through one streaming voice, its
// segments in the order of the track's sequences, a new sequence drawn at
// random when one runs out.
namespace kr::audio {

struct Mixer;

struct MusicState {
    std::optional<MusicTrack> track;
    // File name of the segment being played, as the track writes it.
    std::string current_segment;
    // 1, or -1 for a track without moods.
    std::int32_t mood = 0;
    // Which sequence of the mood plays, 1..3; 4294967295 for none.
    std::uint32_t variant = 0;
    // The current word of that sequence.
    std::uint32_t step = 0;
    // xorshift64*, never 0.
    std::uint64_t random_state = 1;
};

// The description music plays with: the database's "AudioMusic" or the
// built-in one, always streamed.
SoundDescription music_description(const SoundDatabase& db);

// Stops the music and starts the named track (an empty name only stops):
// "music: '{name}' is not a music track", or the first segment's voice error
// (the track then stays held without a voice).
Status play_music(Mixer& mixer, std::string_view name);
void stop_music(Mixer& mixer);

// Moves to the next segment (a fresh draw when `restart`) and makes it the
// current one, possibly empty.
void next_segment(MusicState& music, bool restart);
// The new current segment when it differs from the one before.
std::optional<std::string> next_segment_if_changed(MusicState& music);
// The segment file word `step` of the sequence names; empty when none.
std::string segment_for_step(const MusicTrack& track, std::int32_t mood, std::uint32_t variant,
                             std::uint32_t step);

}  // namespace kr::audio
