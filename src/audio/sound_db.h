#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_index.h"
#include "audio/audio_backend.h"
#include "audio/decode.h"
#include "platform/result.h"

// The game's sound definitions as the engine hands them over: named sounds
// (profiles), how a sound plays (descriptions) and music sets (tracks), with
// the lookups by name, the resolution of sound file names through the asset
// index and the cache of decoded sounds. Lives in the Mixer and is used with
// its lock held.
namespace kr::audio {

// How a sound plays. The values are kept as read; what they mean is the mix's.
struct SoundDescription {
    std::string name;
    float volume = 1.0f;
    float reference_distance = 1.0f;
    float max_distance = 100.0f;
    float cone_inside_angle = 360.0f;
    float cone_outside_angle = 360.0f;
    float cone_outside_volume = 1.0f;
    Vec3 cone_vector = {0.0f, 0.0f, 1.0f};
    std::uint32_t channel = 0;
    bool is_looping = false;
    bool is_streaming = false;
    bool is_3d = false;
};

// A named sound: its file and the description it plays with (looked up when
// it plays, so the two may be registered in either order).
struct SoundProfile {
    std::string name;
    std::string file;
    std::string description;
    bool preload = false;
};

// A music set: per mood row up to three segment files and three sequences of
// segment numbers ("1 1 2 3").
struct MusicTrack {
    std::string name;
    // [mood - 1][slot], from mood10 .. mood32.
    std::array<std::array<std::string, 3>, 3> moods;
    std::string urgent_mood;
    // [mood - 1][slot], from sequences10 .. sequences32.
    std::array<std::array<std::string, 3>, 3> sequences;
    std::int32_t num_moods = 0;
};

// Decoded sounds by the file they came from, kept for the Mixer's life.
using SoundCache = std::map<std::filesystem::path, std::shared_ptr<const SoundBuffer>>;

struct SoundDatabase {
    std::vector<SoundDescription> descriptions;
    std::vector<SoundProfile> profiles;
    std::vector<MusicTrack> music_tracks;
    // The game's files; sound file names are relative paths into it. Names
    // from the network reach files only through it, so none leaves it.
    assets::AssetIndex files;
};

// Adds or replaces (in place, by name in any ASCII case) one "SoundDef",
// "SoundDescDef" or "MusicDef" record; false and nothing stored for any
// other class. A field listed twice takes its later value.
bool register_definition(SoundDatabase& db, std::string_view class_name, std::string_view name,
                         const DefinitionFields& fields);

// The first entry of that name, ASCII case ignored.
const SoundProfile* find_sound_profile(const SoundDatabase& db, std::string_view name);
const SoundDescription* find_sound_description(const SoundDatabase& db, std::string_view name);
const MusicTrack* find_music_track(const SoundDatabase& db, std::string_view name);

// A copy of the description the profile names, or the default one.
SoundDescription description_for_profile(const SoundDatabase& db, const SoundProfile& profile);

// The file a sound file name stands for, through the asset index: either
// separator, any letter case, and a .wav name finds the .ogg file (and the
// other way round). None for a name that could leave the asset folders (an
// absolute path is read below the root, ".." and drives are refused, a NUL
// names nothing).
std::optional<std::filesystem::path> resolve_sound_file(const SoundDatabase& db,
                                                        std::string_view name);

// The cached sound of a resolved path, decoded and cached on a miss. A
// failure caches nothing, so the next call tries again.
Result<std::shared_ptr<const SoundBuffer>> load_cached_sound(SoundCache& cache,
                                                             const std::filesystem::path& path);

// "audio file not found: {name}" when the name does not resolve.
Result<std::shared_ptr<const SoundBuffer>> load_sound_by_file(const SoundDatabase& db,
                                                              SoundCache& cache,
                                                              std::string_view name);

// Loads a preload-flagged, not streamed profile into the cache; the failure
// text, if any.
std::optional<std::string> preload_profile(const SoundDatabase& db, SoundCache& cache,
                                           std::string_view name);

// Every such profile in table order: (profile name, failure) per failure.
std::vector<std::pair<std::string, std::string>> preload_all_profiles(const SoundDatabase& db,
                                                                      SoundCache& cache);

// The field readers, exposed for their own tests: the longest parsable
// number prefix (0.0 when none), a flag ("true" in any case, or a number
// other than 0), and a mixer channel (a name or 0..31).
float parse_float_prefix(std::string_view text);
bool read_flag_field(std::string_view text);
std::uint32_t parse_channel(std::string_view text);

}  // namespace kr::audio
