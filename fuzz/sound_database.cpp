// Arbitrary bytes as sound definitions, one record a line: the class, the
// name and then field=value pairs, separated by TAB bytes. Every record is
// registered as the engine hands definitions over, and then the database
// must hold: a record of the three sound classes is taken and one of any
// other class refused; names stay unique in each table under ASCII case
// folding; a lookup finds the latest record of a name under its latest
// spelling; channels stay in 0..31; and no file name, from a record or
// the raw line, resolves to a file outside the sound folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_index.h"
#include "audio/sound_db.h"
#include "fuzz_require.h"
#include "platform/ascii.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

// One folder for the whole process, with a short WAV and a file that is
// no sound, so that resolving and preloading reach real files.
const kr::assets::AssetIndex& sound_files() {
    static const kr::assets::AssetIndex index = [] {
        std::string base = (fs::temp_directory_path() / "kr_fuzz_sounds_XXXXXX").string();
        require(mkdtemp(base.data()) != nullptr);
        const fs::path root = fs::path(base) / "assets";
        fs::create_directories(root / "sound" / "sfx");
        fs::create_directories(root / "missions");
        std::ofstream(root / "sound" / "sfx" / "boom.ogg", std::ios::binary) << "OggS not really";
        std::ofstream(root / "sound" / "Hum.WAV", std::ios::binary) << "RIFF....WAVE";
        fs::create_directories(fs::path(base) / "user");
        return kr::assets::build_asset_index(root, fs::path(base) / "user", {});
    }();
    return index;
}

std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t cut = text.find(at);
        parts.push_back(text.substr(0, cut));
        if (cut == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(cut + 1);
    }
}

template <typename Entry>
void require_unique_names(const std::vector<Entry>& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            require(!kr::equals_ignore_ascii_case(table[i].name, table[j].name));
        }
    }
}

void require_inside_sound_folder(const kr::audio::SoundDatabase& db, std::string_view name) {
    const auto path = kr::audio::resolve_sound_file(db, name);
    if (!path) {
        return;
    }
    const fs::path relative = path->lexically_relative(db.files.asset_root);
    require(!relative.empty() && *relative.begin() != "..");
    require(fs::is_regular_file(*path));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    kr::audio::SoundDatabase db;
    db.files = sound_files();
    std::size_t taken = 0;
    for (const std::string_view line : split(input, '\n')) {
        const std::vector<std::string_view> parts = split(line, '\t');
        const std::string_view class_name = parts[0];
        const std::string name(parts.size() > 1 ? parts[1] : std::string_view());
        kr::audio::DefinitionFields fields;
        for (std::size_t i = 2; i < parts.size(); ++i) {
            const std::size_t equals = parts[i].find('=');
            fields.emplace_back(parts[i].substr(0, equals), equals == std::string_view::npos
                                                                ? std::string_view()
                                                                : parts[i].substr(equals + 1));
        }
        const bool known = kr::equals_ignore_ascii_case(class_name, "SoundDef") ||
                           kr::equals_ignore_ascii_case(class_name, "SoundDescDef") ||
                           kr::equals_ignore_ascii_case(class_name, "MusicDef");
        const std::size_t before =
            db.profiles.size() + db.descriptions.size() + db.music_tracks.size();
        require(kr::audio::register_definition(db, class_name, name, fields) == known);
        const std::size_t after =
            db.profiles.size() + db.descriptions.size() + db.music_tracks.size();
        require(after == before || (known && after == before + 1));
        taken += known ? 1 : 0;
        if (kr::equals_ignore_ascii_case(class_name, "SoundDef")) {
            const auto* profile = kr::audio::find_sound_profile(db, name);
            require(profile != nullptr && profile->name == name);
            (void)kr::audio::description_for_profile(db, *profile);
            require_inside_sound_folder(db, profile->file);
        } else if (kr::equals_ignore_ascii_case(class_name, "SoundDescDef")) {
            const auto* description = kr::audio::find_sound_description(db, name);
            require(description != nullptr && description->name == name);
            require(description->channel <= 31);
        } else if (known) {
            const auto* track = kr::audio::find_music_track(db, name);
            require(track != nullptr && track->name == name);
            for (const auto& mood : track->moods) {
                for (const std::string& file : mood) {
                    require_inside_sound_folder(db, file);
                }
            }
        }
        require_inside_sound_folder(db, line);
    }
    require(db.profiles.size() + db.descriptions.size() + db.music_tracks.size() <= taken);
    require_unique_names(db.profiles);
    require_unique_names(db.descriptions);
    require_unique_names(db.music_tracks);

    kr::audio::SoundCache cache;
    for (const auto& [profile, failure] : kr::audio::preload_all_profiles(db, cache)) {
        require(!failure.empty() && failure.find('\n') == std::string::npos);
        require(kr::audio::find_sound_profile(db, profile) != nullptr);
    }
    for (const auto& [path, sound] : cache) {
        require(sound != nullptr);
        require(!path.lexically_relative(db.files.asset_root).empty());
    }
    return 0;
}
