/*
 * Chooses which file of a music track plays next and runs the voice that plays it. play_music puts
 * a copy of the track into MusicState, next_segment steps through the words of a drawn sequence,
 * and segment_for_step turns a word into the file name that create_file_voice opens. Stopping
 * drops the track and the segment but keeps random_state, so the draws carry on from one track to
 * the next.
 */
#include "audio/music.h"

#include <charconv>
#include <limits>
#include <system_error>
#include <vector>

#include "audio/mixer.h"

namespace kr::audio {

namespace {

constexpr std::uint32_t kNoVariant = std::numeric_limits<std::uint32_t>::max();

// The row of a mood: the first for mood 1, the third for any other.
std::size_t row_of(std::int32_t mood) {
    return mood == 1 ? 0 : 2;
}

// A signed 32-bit decimal number: an optional sign, then digits only.
std::optional<std::int32_t> sequence_number(std::string_view word) {
    // from_chars takes a minus but no plus, so the plus is removed by hand; the second test keeps
    // "+-5" from passing as -5.
    if (word.starts_with('+')) {
        word.remove_prefix(1);
        if (word.starts_with('-')) {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Stopping before the end of the word means trailing characters, as in "2a"; a value beyond 32
    // bits is reported through ec. Both give none.
    if (ec != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

// Each shift-and-xor step can be undone, so a state other than 0 never becomes 0. The multiplied
// value is only the output, of which the upper half is used; the state keeps the unmultiplied one.
std::uint32_t draw(std::uint64_t& state) {
    std::uint64_t s = state;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    state = s;
    return static_cast<std::uint32_t>((s * 0x2545F4914F6CDD1Dull) >> 32);
}

}  // namespace

SoundDescription music_description(const SoundDatabase& db) {
    SoundDescription d;
    if (const SoundDescription* own = find_sound_description(db, "AudioMusic")) {
        d = *own;
    } else {
        d.name = "AudioMusic";
        d.channel = 4;
        d.is_looping = true;
    }
    // Set even over the database's own entry, so create_voice_at_path tries to open music as a
    // stream.
    d.is_streaming = true;
    return d;
}

std::string segment_for_step(const MusicTrack& track, std::int32_t mood, std::uint32_t variant,
                             std::uint32_t step) {
    // Also catches kNoVariant, which would otherwise index far outside the three sequences.
    if (variant < 1 || variant > 3) {
        return {};
    }
    const std::size_t row = row_of(mood);
    const std::string& sequence = track.sequences[row][variant - 1];
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= sequence.size()) {
        std::size_t end = sequence.find(' ', start);
        if (end == std::string::npos) {
            end = sequence.size();
        }
        // Neighbouring spaces give an empty stretch, which is no word and takes up no step.
        if (end > start) {
            words.push_back(std::string_view(sequence).substr(start, end - start));
        }
        start = end + 1;
    }
    // Words that are 0 or no number are passed over, while a number outside 1..3 ends the search
    // with an empty name. For "2 1" and step 1 the result is the first file of the mood's row.
    for (std::size_t i = step; i < words.size(); ++i) {
        const std::optional<std::int32_t> number = sequence_number(words[i]);
        if (!number || *number == 0) {
            continue;
        }
        if (*number >= 1 && *number <= 3) {
            return track.moods[row][static_cast<std::size_t>(*number - 1)];
        }
        return {};
    }
    return {};
}

void next_segment(MusicState& music, bool restart) {
    // With -1 as the current mood, a track with moods, which wants 1, cannot match and goes
    // straight to the draw below.
    if (restart) {
        music.mood = -1;
    }
    const std::int32_t current = music.mood;
    const std::int32_t wanted = music.track && music.track->num_moods != 0 ? 1 : -1;
    if (wanted == current) {
        ++music.step;
        if (!music.track) {
            music.variant = kNoVariant;
            music.step = 0;
            music.current_segment.clear();
            return;
        }
        std::string segment = segment_for_step(*music.track, current, music.variant, music.step);
        // An empty name means the sequence has nothing more to play, and control falls through to
        // a new draw.
        if (!segment.empty()) {
            music.current_segment = std::move(segment);
            return;
        }
    }
    music.mood = wanted;
    if (!music.track) {
        music.variant = kNoVariant;
        music.step = 0;
        music.current_segment.clear();
        return;
    }
    std::uint32_t sequences = 0;
    for (const std::string& sequence : music.track->sequences[0]) {
        sequences += sequence.empty() ? 0 : 1;
    }
    const std::uint32_t r = draw(music.random_state);
    // Variants count from 1: with two filled sequences and r = 7, 7 % 2 + 1 picks variant 2. The
    // max keeps the divisor from being 0.
    music.variant = r % std::max<std::uint32_t>(sequences, 1) + 1;
    music.step = 0;
    music.current_segment = segment_for_step(*music.track, wanted, music.variant, 0);
}

std::optional<std::string> next_segment_if_changed(MusicState& music) {
    if (!music.track) {
        return std::nullopt;
    }
    // Copied because next_segment overwrites the name in place. When a segment follows itself the
    // result is none, just as without a track.
    const std::string before = music.current_segment;
    next_segment(music, false);
    if (music.current_segment == before) {
        return std::nullopt;
    }
    return music.current_segment;
}

Status play_music(Mixer& mixer, std::string_view name) {
    // The old voice goes first, which also sets music_handle to 0, so every early return below
    // leaves no music handle behind.
    if (mixer.music_handle != 0) {
        stop_voice(mixer, mixer.music_handle);
    }
    mixer.music.track.reset();
    mixer.music.current_segment.clear();
    if (name.empty()) {
        return {};
    }
    const MusicTrack* track = find_music_track(mixer.database, name);
    if (track == nullptr) {
        return err("music: '" + std::string(name) + "' is not a music track");
    }
    mixer.music.track = *track;
    next_segment(mixer.music, true);
    const std::string segment = mixer.music.current_segment;
    KR_TRY(voice,
           create_file_voice(mixer, music_description(mixer.database), segment, std::nullopt));
    // A new voice is stopped and unmarked. It is marked and started here, and music_handle is set
    // only once the voice exists.
    Voice& playing = mixer.voices.at(*voice);
    playing.music_segments = true;
    playing.playing = true;
    mixer.music_handle = *voice;
    return {};
}

void stop_music(Mixer& mixer) {
    if (mixer.music_handle != 0) {
        stop_voice(mixer, mixer.music_handle);
    }
    mixer.music.track.reset();
    mixer.music.current_segment.clear();
}

}  // namespace kr::audio
