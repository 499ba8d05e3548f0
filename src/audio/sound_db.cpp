/*
 * Turns definition records into sound profiles, descriptions and music tracks, and finds, resolves
 * and loads sounds from them. Registration picks the record kind by class name, reads its fields
 * with lenient readers that give a fallback value instead of an error, and stores the entry under
 * its name. A profile names its description, and that name is looked up at each use. Loading goes
 * from a profile's file name through the asset index to a path, then through the cache to the
 * decoder. The database and the cache belong to the caller, and nothing here takes a lock.
 */
#include "audio/sound_db.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "ron/reader.h"

namespace kr::audio {

namespace fs = std::filesystem;

namespace {

bool is_number_start(char c) {
    return is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}
// A sign counts only as the first character, so "1-2" is scanned as "1" and "1e-5" as "1e".
bool is_number_rest(char c) {
    return is_ascii_digit(c) || c == '.' || c == 'e' || c == 'E';
}

// The value of the field of that name; the last pair wins.
std::optional<std::string_view> field(const DefinitionFields& fields, std::string_view name) {
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        if (equals_ignore_ascii_case(it->first, name)) {
            return it->second;
        }
    }
    return std::nullopt;
}

// An absent field and an empty one look the same to the caller.
std::string text_field(const DefinitionFields& fields, std::string_view name) {
    return std::string(field(fields, name).value_or(""));
}
// `absent` is used only when the field is missing. A field that is there but holds no number gives
// 0, so a volume of "abc" is 0 and not the default 1.
float number_field(const DefinitionFields& fields, std::string_view name, float absent) {
    const auto value = field(fields, name);
    return value ? parse_float_prefix(*value) : absent;
}
bool flag_field(const DefinitionFields& fields, std::string_view name) {
    const auto value = field(fields, name);
    return value && read_flag_field(*value);
}

// Without the field the vector is the default (0, 0, 1). With it, each component missing from the
// text reads as 0: "1 0" gives (1, 0, 0). Text after the third component is ignored.
Vec3 cone_vector_field(const DefinitionFields& fields) {
    const auto value = field(fields, "cone_vector");
    if (!value) {
        return {0.0f, 0.0f, 1.0f};
    }
    Vec3 out = {0.0f, 0.0f, 0.0f};
    std::string_view rest = *value;
    for (float& component : out) {
        while (!rest.empty() && is_ascii_space(rest.front())) {
            rest.remove_prefix(1);
        }
        std::size_t end = 0;
        while (end < rest.size() && !is_ascii_space(rest[end])) {
            ++end;
        }
        component = parse_float_prefix(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return out;
}

// Converting an out-of-range or NaN value to an integer is undefined, so those cases are handled
// before the cast. The comparison is done in double because a float cannot hold the largest int32
// exactly. Fractions are cut off: "2.9" gives 2.
std::int32_t moods_field(const DefinitionFields& fields) {
    const double value = number_field(fields, "num_moods", 0.0f);
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= double(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= double(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

// The defaults come from the member initialisers of SoundDescription, passed back in as the value
// for an absent field. Changing a default there is enough.
SoundDescription read_description(std::string_view name, const DefinitionFields& fields) {
    SoundDescription d;
    d.name = std::string(name);
    d.volume = number_field(fields, "volume", d.volume);
    d.reference_distance = number_field(fields, "reference_distance", d.reference_distance);
    d.max_distance = number_field(fields, "max_distance", d.max_distance);
    d.cone_inside_angle = number_field(fields, "cone_inside_angle", d.cone_inside_angle);
    d.cone_outside_angle = number_field(fields, "cone_outside_angle", d.cone_outside_angle);
    d.cone_outside_volume = number_field(fields, "cone_outside_volume", d.cone_outside_volume);
    d.cone_vector = cone_vector_field(fields);
    if (const auto channel = field(fields, "channel")) {
        d.channel = parse_channel(*channel);
    }
    d.is_looping = flag_field(fields, "is_looping");
    d.is_streaming = flag_field(fields, "is_streaming");
    d.is_3d = flag_field(fields, "is_3d");
    return d;
}

SoundProfile read_profile(std::string_view name, const DefinitionFields& fields) {
    return SoundProfile{std::string(name), text_field(fields, "file"),
                        text_field(fields, "description"), flag_field(fields, "preload")};
}

MusicTrack read_track(std::string_view name, const DefinitionFields& fields) {
    MusicTrack t;
    t.name = std::string(name);
    // Moods count from 1 and slots from 0, so m = 2 and k = 1 read "mood21" and "sequences21" into
    // [1][1]. Absent fields leave empty strings.
    for (int m = 1; m <= 3; ++m) {
        for (int k = 0; k < 3; ++k) {
            const std::string digits = std::to_string(m) + std::to_string(k);
            t.moods[m - 1][k] = text_field(fields, "mood" + digits);
            t.sequences[m - 1][k] = text_field(fields, "sequences" + digits);
        }
    }
    t.urgent_mood = text_field(fields, "urgent_mood");
    t.num_moods = moods_field(fields);
    return t;
}

// The pointer leads into the vector, so the next entry added to that table may invalidate it.
template <typename T>
T* find_named(std::vector<T>& table, std::string_view name) {
    for (T& entry : table) {
        if (equals_ignore_ascii_case(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}
template <typename T>
const T* find_named(const std::vector<T>& table, std::string_view name) {
    // The cast only selects the overload above, which changes nothing in the table; the result is
    // const again.
    return find_named(const_cast<std::vector<T>&>(table), name);
}

// A new record replaces the old one whole: fields it leaves out go back to their defaults and do
// not keep the earlier values. The entry keeps its place in the table, and no name is stored
// twice.
template <typename T>
void add_or_replace(std::vector<T>& table, T entry) {
    if (T* old = find_named(table, entry.name)) {
        *old = std::move(entry);
    } else {
        table.push_back(std::move(entry));
    }
}

// A streamed sound is decoded while it plays, so it is not loaded whole in advance. A profile
// whose description is not registered gets the default one, which is not streamed, and so does
// preload.
bool preloads(const SoundDatabase& db, const SoundProfile& profile) {
    return profile.preload && !description_for_profile(db, profile).is_streaming;
}

// The result is the failure text, and none means success. The loaded pointer is dropped here
// because the cache holds its own.
std::optional<std::string> preload(const SoundDatabase& db, SoundCache& cache,
                                   const SoundProfile& profile) {
    auto loaded = load_sound_by_file(db, cache, profile.file);
    if (!loaded.ok()) {
        return std::move(loaded).error();
    }
    return std::nullopt;
}

}  // namespace

float parse_float_prefix(std::string_view text) {
    while (!text.empty() && is_ascii_space(text.front())) {
        text.remove_prefix(1);
    }
    if (text.empty() || !is_number_start(text.front())) {
        return 0.0f;
    }
    std::size_t length = 1;
    while (length < text.size() && is_number_rest(text[length])) {
        ++length;
    }
    // The scan may have taken too much, so the text is shortened from the end until it parses. For
    // "1.5.2" the tries "1.5.2" and "1.5." fail and "1.5" gives the value.
    for (; length > 0; --length) {
        if (const std::optional<float> value = platform::parse_whole_f32(text.substr(0, length))) {
            return *value;
        }
    }
    return 0.0f;
}

// Text that is neither "true" nor a number reads as 0, so "yes" and an empty field are false while
// "2" is true.
bool read_flag_field(std::string_view text) {
    return equals_ignore_ascii_case(text, "true") || parse_float_prefix(text) != 0.0f;
}

std::uint32_t parse_channel(std::string_view text) {
    const std::string name = to_ascii_lower(ron::trim_white_space(text));
    // The position in this list is the channel number, "sim" being 2 and "music" 4, so the order
    // must not change.
    constexpr std::array<std::string_view, 5> kNames = {"default", "gui", "sim", "message",
                                                        "music"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (name == kNames[i]) {
            return static_cast<std::uint32_t>(i);
        }
    }
    std::string_view digits = name;
    // std::from_chars takes no leading plus, so it is removed first. The digit check below then
    // refuses a second sign.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::uint32_t value = 0;
    if (digits.empty() || !is_ascii_digit(digits.front())) {
        return 0;
    }
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must fill the whole text: "3x" gives channel 0. A value too large for 32 bits
    // gives 0 as well, while one that fits but exceeds the range, such as 40, becomes the highest
    // channel.
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return 0;
    }
    return std::min<std::uint32_t>(value, kChannelCount - 1);
}

bool register_definition(SoundDatabase& db, std::string_view class_name, std::string_view name,
                         const DefinitionFields& fields) {
    if (equals_ignore_ascii_case(class_name, "SoundDef")) {
        add_or_replace(db.profiles, read_profile(name, fields));
    } else if (equals_ignore_ascii_case(class_name, "SoundDescDef")) {
        add_or_replace(db.descriptions, read_description(name, fields));
    } else if (equals_ignore_ascii_case(class_name, "MusicDef")) {
        add_or_replace(db.music_tracks, read_track(name, fields));
    } else {
        return false;
    }
    return true;
}

const SoundProfile* find_sound_profile(const SoundDatabase& db, std::string_view name) {
    return find_named(db.profiles, name);
}
const SoundDescription* find_sound_description(const SoundDatabase& db, std::string_view name) {
    return find_named(db.descriptions, name);
}
const MusicTrack* find_music_track(const SoundDatabase& db, std::string_view name) {
    return find_named(db.music_tracks, name);
}

// Returned by value, so the result stays valid when the table later grows or the entry is
// replaced.
SoundDescription description_for_profile(const SoundDatabase& db, const SoundProfile& profile) {
    const SoundDescription* found = find_sound_description(db, profile.description);
    return found != nullptr ? *found : SoundDescription{};
}

std::optional<fs::path> resolve_sound_file(const SoundDatabase& db, std::string_view name) {
    // File calls that take C strings would stop at the NUL and see a shorter name than the one
    // checked here.
    if (name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::string> relative = assets::normalize_asset_path(name);
    if (!relative) {
        return std::nullopt;
    }
    // The name as given is tried first, so when both a .wav and a .ogg exist the one asked for
    // wins.
    if (auto found = assets::resolve_indexed_path(db.files, *relative)) {
        return found;
    }
    const std::size_t slash = relative->rfind('/');
    const std::size_t dot = relative->rfind('.');
    // A dot before the last slash belongs to a folder: "sfx.old/hit" has no extension to swap.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::nullopt;
    }
    const std::string extension = to_ascii_lower(std::string_view(*relative).substr(dot + 1));
    const char* other = extension == "wav" ? "ogg" : extension == "ogg" ? "wav" : nullptr;
    if (other == nullptr) {
        return std::nullopt;
    }
    // The part up to and including the dot is kept: "sfx/hit.WAV" is looked up again as "sfx/hit."
    // plus "ogg".
    return assets::resolve_indexed_path(db.files, relative->substr(0, dot + 1) + other);
}

// The key is the resolved path, not the name asked for. When only hit.ogg exists, "hit.wav" and
// "hit.ogg" lead to the same entry and share one buffer. Callers hold shared pointers, so a buffer
// lives on while one of them uses it.
Result<std::shared_ptr<const SoundBuffer>> load_cached_sound(SoundCache& cache,
                                                             const fs::path& path) {
    if (const auto hit = cache.find(path); hit != cache.end()) {
        return hit->second;
    }
    KR_TRY(sound, load_sound_file(path));
    auto shared = std::make_shared<const SoundBuffer>(std::move(sound).value());
    cache.emplace(path, shared);
    return std::shared_ptr<const SoundBuffer>(shared);
}

Result<std::shared_ptr<const SoundBuffer>> load_sound_by_file(const SoundDatabase& db,
                                                              SoundCache& cache,
                                                              std::string_view name) {
    const std::optional<fs::path> path = resolve_sound_file(db, name);
    if (!path) {
        return err("audio file not found: " + std::string(name));
    }
    return load_cached_sound(cache, *path);
}

// None does not prove that the sound is loaded: an unknown name and a profile that is not
// preloaded give none too.
std::optional<std::string> preload_profile(const SoundDatabase& db, SoundCache& cache,
                                           std::string_view name) {
    const SoundProfile* profile = find_sound_profile(db, name);
    if (profile == nullptr || !preloads(db, *profile)) {
        return std::nullopt;
    }
    return preload(db, cache, *profile);
}

// A file that fails to load does not stop the others; its failure is collected and the loop goes
// on.
std::vector<std::pair<std::string, std::string>> preload_all_profiles(const SoundDatabase& db,
                                                                      SoundCache& cache) {
    std::vector<std::pair<std::string, std::string>> failures;
    for (const SoundProfile& profile : db.profiles) {
        if (!preloads(db, profile)) {
            continue;
        }
        if (std::optional<std::string> failure = preload(db, cache, profile)) {
            failures.emplace_back(profile.name, std::move(*failure));
        }
    }
    return failures;
}

}  // namespace kr::audio
