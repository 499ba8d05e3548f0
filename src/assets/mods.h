#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/layout.h"
#include "assets/mod_overlay.h"

// Mods: folders that overlay the asset root. A file at a relative path inside
// a mod's subfolders replaces the asset root's file at that path (letter case
// ignored) or adds a new one. Each mod carries a fingerprint of the files that
// bear on the rules, so that peers can tell whether they play the same game.
namespace kr::assets {

// One loaded mod.
struct ModRecord {
    // The folder's name: the mod's identity.
    std::string id;
    std::filesystem::path dir;
    // The manifest's name trimmed, else the id.
    std::string name;
    std::string version;
    std::string author;
    std::string description;
    // The content, sorted by relative path (bytes), ties by full path.
    FileListing files;
    // Problems found while reading the mod, in the order found; none of them
    // keeps the mod from loading.
    std::vector<std::string> messages;
    // FNV-1a of the gameplay content; 0 for a cosmetic mod.
    std::uint64_t fingerprint = 0;
    bool affects_gameplay = false;
    bool example = false;

    bool operator==(const ModRecord&) const = default;
};

// The manifest's file name, matched without regard to ASCII case.
inline constexpr std::string_view kModManifestName = "mod.ron";

// The mod in `folder`; none when it is not a directory or has no name.
std::optional<ModRecord> read_mod(const std::filesystem::path& folder);

// Every mod of the mods folders, sorted by id (ASCII case ignored). Of two
// mods whose ids differ only in case the one in the earlier folder wins.
std::vector<ModRecord> load_mods(std::span<const std::filesystem::path> folders);

struct ModSelection {
    // Into the loaded mods, in the order of the names.
    std::vector<const ModRecord*> selected;
    // Names that matched no mod, in their order.
    std::vector<std::string> missing;
};

// The mods named (ids compared ignoring ASCII case), each taken once.
ModSelection select_mods_by_name(std::span<const ModRecord> mods,
                                 std::span<const std::string> names);

// "{name} {version}", or the name alone when there is no version.
std::string mod_display_name(const ModRecord& mod);

// Whether a content file bears on the rules: anything below data/, and .ron
// and .ter files below missions/ (backslashes read as '/', ASCII case ignored).
bool is_gameplay_file(std::string_view relative_path);

// The lookup of the mods' files over `root`: for each path the file of the
// last mod that has it.
ModIndex build_mod_index(const std::filesystem::path& root, std::span<const ModRecord> mods);

}  // namespace kr::assets
