/*
 * Turns folders on disk into mod records, and records into the lookup the overlay uses. Loading
 * scans the given folders and reads their subfolders one at a time; reading a mod walks its files,
 * parses the manifest and then hashes the files that bear on the rules. Selection picks loaded
 * records by id, and the index builder merges the files of the records it is given, so their order
 * decides whose copy wins. Nothing is kept between calls, and trouble with a manifest becomes a
 * message in the record.
 */
#include "assets/mods.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "assets/mod_manifest.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/fnv1a.h"
#include "platform/result.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::assets {

namespace fs = std::filesystem;

namespace {

// The folder's own name, as a path's last component is understood: a
// trailing separator or "." does not count, and a root or ".." has none.
std::optional<fs::path> last_name(const fs::path& folder) {
    std::optional<fs::path> last;
    for (const fs::path& part : folder) {
        if (part.empty() || part == ".") {
            continue;
        }
        last = part;
    }
    // "mods/desert/." gives "desert", while "mods/desert/.." ends in ".." and gives nothing,
    // because the text alone does not say which folder that is.
    if (!last || *last == ".." || *last == folder.root_name() || *last == folder.root_directory()) {
        return std::nullopt;
    }
    return last;
}

bool by_relative_then_full(const FileEntry& a, const FileEntry& b) {
    if (a.relative_path != b.relative_path) {
        return a.relative_path < b.relative_path;
    }
    return a.full_path < b.full_path;
}

std::uint64_t name_and_version_hash(const ModFile& manifest) {
    platform::Fnv1a64 hash;
    hash.feed(manifest.name);
    // The zero byte parts the two texts, so name "ab" with version "c" does not feed the same
    // bytes as "a" with "bc".
    hash.feed_zero();
    hash.feed(manifest.version);
    return hash.value;
}

std::string manifest_problem(const fs::path& manifest, std::string_view error) {
    return path_to_text(manifest) + ": " + std::string(error);
}

std::string trimmed(std::string_view text) {
    return std::string(ron::trim_white_space(text));
}

}  // namespace

std::optional<ModRecord> read_mod(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return std::nullopt;
    }
    const std::optional<fs::path> name = last_name(folder);
    if (!name) {
        return std::nullopt;
    }
    ModRecord mod;
    mod.id = path_to_text(*name);
    mod.dir = folder;
    ModFile manifest;

    FileListing entries;
    walk_files(folder, "", entries);
    // The walk comes in file system order; sorting makes the file list, the messages and the
    // choice between several manifests the same on each run.
    std::sort(entries.begin(), entries.end(), by_relative_then_full);
    for (FileEntry& entry : entries) {
        // Content lives in subfolders. A file directly in the mod's folder has no '/' and is
        // dropped unless it is the manifest.
        if (entry.relative_path.find('/') != std::string::npos) {
            mod.files.push_back(std::move(entry));
            continue;
        }
        if (!equals_ignore_ascii_case(entry.relative_path, kModManifestName)) {
            continue;
        }
        auto text = platform::read_whole_file(entry.full_path);
        if (!text.ok()) {
            mod.messages.push_back(manifest_problem(entry.full_path, text.error()));
            continue;
        }
        if (!is_valid_utf8(*text)) {
            mod.messages.push_back(
                manifest_problem(entry.full_path, "the file is not valid UTF-8 text"));
            continue;
        }
        auto parsed = parse_mod_file(*text);
        if (!parsed.ok()) {
            mod.messages.push_back(manifest_problem(entry.full_path, parsed.error().to_string()));
            continue;
        }
        // On a case-sensitive disk several spellings may exist; the last one that parses wins, so
        // "mod.ron" replaces "MOD.RON", which sorts before it. A broken one leaves the earlier
        // result in place.
        manifest = std::move(parsed).value();
    }

    struct GameplayFile {
        std::string key;
        const FileEntry* entry;
    };
    // Holds pointers into mod.files, which must not grow or be reordered while this list is in
    // use.
    std::vector<GameplayFile> gameplay;
    for (const FileEntry& file : mod.files) {
        if (is_gameplay_file(file.relative_path)) {
            gameplay.push_back({to_ascii_lower(file.relative_path), &file});
        }
    }
    // Sorted again by lower-cased path, since byte order puts "data/B.ron" before "data/a.ron".
    // Copies of a mod that differ only in the case of their file names thus hash alike.
    std::stable_sort(gameplay.begin(), gameplay.end(),
                     [](const GameplayFile& a, const GameplayFile& b) { return a.key < b.key; });

    // Without gameplay files the manifest's word decides. If it claims an effect, the untrimmed
    // name and version stand in for content, so another version gives another fingerprint.
    if (gameplay.empty()) {
        mod.affects_gameplay = manifest.affects_gameplay.value_or(false);
        mod.fingerprint = mod.affects_gameplay ? name_and_version_hash(manifest) : 0;
    } else {
        // The content is read from the mod's own folder, never through the
        // overlay: a mod's fingerprint must not depend on which mods are
        // active at the time.
        platform::Fnv1a64 hash;
        for (const GameplayFile& file : gameplay) {
            hash.feed(file.key);
            hash.feed_zero();
            // An unreadable file still counts with its name.
            if (auto bytes = platform::read_whole_file(file.entry->full_path); bytes.ok()) {
                hash.feed(*bytes);
            }
            hash.feed_zero();
        }
        mod.affects_gameplay = true;
        // 0 means "cosmetic" to whoever compares fingerprints.
        mod.fingerprint = hash.value != 0 ? hash.value : name_and_version_hash(manifest);
        // An unset optional does not equal false, so a manifest that is silent gets no message.
        // The flag set above stays true either way.
        if (manifest.affects_gameplay == false) {
            mod.messages.push_back(
                mod.id + ": affects_gameplay is false, but the mod has data or mission files (" +
                gameplay.front().entry->relative_path + "): it affects the game");
        }
    }

    mod.name = trimmed(manifest.name);
    // Trimming comes first, so a name of blanks alone also falls back to the id.
    if (mod.name.empty()) {
        mod.name = mod.id;
    }
    mod.version = trimmed(manifest.version);
    mod.author = trimmed(manifest.author);
    mod.description = trimmed(manifest.description);
    mod.example = manifest.example;
    return mod;
}

std::vector<ModRecord> load_mods(std::span<const fs::path> folders) {
    std::vector<ModRecord> mods;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // A folder that is absent or cannot be opened adds no mods and does not stop the others
        // from being searched.
        if (ec) {
            continue;
        }
        std::vector<fs::path> dirs;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            // An error while advancing ends this folder's listing, but the subfolders collected so
            // far are still read.
            if (ec) {
                break;
            }
            std::error_code entry_ec;
            if (it->is_directory(entry_ec)) {
                dirs.push_back(it->path());
            }
        }
        // Also settles which of "Desert" and "desert" in one folder is kept: the first in path
        // order.
        std::sort(dirs.begin(), dirs.end());
        for (const fs::path& dir : dirs) {
            if (path_to_text(dir.filename()).starts_with('.')) {
                continue;
            }
            std::optional<ModRecord> mod = read_mod(dir);
            if (!mod) {
                continue;
            }
            // Folders are visited in the order given, so a mod already in the list came from a
            // higher-priority place and the newcomer is dropped.
            const bool known = std::any_of(mods.begin(), mods.end(), [&](const ModRecord& m) {
                return equals_ignore_ascii_case(m.id, mod->id);
            });
            if (!known) {
                mods.push_back(std::move(*mod));
            }
        }
    }
    std::stable_sort(mods.begin(), mods.end(), [](const ModRecord& a, const ModRecord& b) {
        return to_ascii_lower(a.id) < to_ascii_lower(b.id);
    });
    return mods;
}

ModSelection select_mods_by_name(std::span<const ModRecord> mods,
                                 std::span<const std::string> names) {
    ModSelection selection;
    for (const std::string& name : names) {
        const auto found = std::find_if(mods.begin(), mods.end(), [&](const ModRecord& m) {
            return equals_ignore_ascii_case(m.id, name);
        });
        if (found == mods.end()) {
            selection.missing.push_back(name);
            continue;
        }
        // Names such as "Desert" and "desert" find the same record, so comparing the found id
        // catches the repeat. Unmatched names are not merged and are listed as often as they
        // occur.
        const bool taken = std::any_of(selection.selected.begin(), selection.selected.end(),
                                       [&](const ModRecord* m) { return m->id == found->id; });
        if (!taken) {
            // Points into the caller's records, so the selection is valid only while they stay
            // alive and in place.
            selection.selected.push_back(&*found);
        }
    }
    return selection;
}

std::string mod_display_name(const ModRecord& mod) {
    if (mod.version.empty()) {
        return mod.name;
    }
    return mod.name + " " + mod.version;
}

bool is_gameplay_file(std::string_view relative_path) {
    std::string path = to_ascii_lower(relative_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() < 5) {
        return false;
    }
    if (path.starts_with("data/")) {
        return true;
    }
    // "Missions\KR1_1.TER" becomes "missions/kr1_1.ter" and counts; "missions/readme.txt" does
    // not.
    return path.size() >= 9 && path.starts_with("missions/") &&
           (path.ends_with(".ron") || path.ends_with(".ter"));
}

ModIndex build_mod_index(const fs::path& root, std::span<const ModRecord> mods) {
    ModIndex index;
    index.root = root;
    for (const ModRecord& mod : mods) {
        // Recorded even for a mod without files: the overlay takes an index with no folders as
        // having no mods.
        index.mod_dirs.push_back(mod.dir);
        for (const FileEntry& file : mod.files) {
            // Assigning lets a later mod replace an earlier one's entry; a plain insert would keep
            // the first. The lower-cased key must match the one lookup_mod_file builds.
            index.files.insert_or_assign(to_ascii_lower(file.relative_path), file);
        }
    }
    return index;
}

}  // namespace kr::assets
