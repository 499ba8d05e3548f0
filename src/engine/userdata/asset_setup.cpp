/*
 * Finds the mods that the user's settings enable and builds the asset index with them laid over
 * the asset directory. The names pass from read_enabled_mod_names to load_enabled_mods, and the
 * records found for them go on into setup_mods, which gives them to the index and keeps the
 * console lines beside it. Trouble on the way never stops the set-up: settings that do not load
 * count as no mods, and a name without a mod becomes a line. The rotation listing stands apart and
 * only turns server state into text.
 */
#include "engine/userdata/asset_setup.h"

#include <optional>
#include <utility>

#include "assets/layout.h"
#include "platform/ascii.h"
#include "shell/mission_catalog.h"
#include "shell/settings_file.h"

namespace kr::engine {

namespace fs = std::filesystem;

namespace {

std::string mod_line(const assets::ModRecord& mod) {
    return "mod: " + assets::mod_display_name(mod) + " (" + mod.id + ", " +
           (mod.affects_gameplay ? "changes the game" : "cosmetic") + ", " +
           std::to_string(mod.files.size()) + " files)";
}

// `text` padded with blanks on the right to `width` bytes.
std::string pad_right(std::string text, std::size_t width) {
    // Longer text passes through uncut; the test also keeps the unsigned subtraction from wrapping
    // round to a huge count.
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

}  // namespace

std::vector<std::string> read_enabled_mod_names(const fs::path& user_dir) {
    shell::SettingsFile file(user_dir / shell::kSettingsFileName);
    const Result<std::optional<shell::Settings>> settings = file.load();
    // Each check guards the next one: the load's result, then the settings inside it, then the
    // optional list of names.
    if (!settings.ok() || !*settings || !(*settings)->mods.enabled) {
        return {};
    }
    return *(*settings)->mods.enabled;
}

EnabledMods load_enabled_mods(const fs::path& user_dir, std::span<const fs::path> mod_folders) {
    EnabledMods out;
    const std::vector<std::string> names = read_enabled_mod_names(user_dir);
    // With nothing enabled the mod folders are not scanned at all.
    if (names.empty()) {
        return out;
    }
    const std::vector<assets::ModRecord> installed = assets::load_mods(mod_folders);
    const assets::ModSelection selection = assets::select_mods_by_name(installed, names);
    for (const assets::ModRecord* mod : selection.selected) {
        out.lines.push_back(mod_line(*mod));
        for (const std::string& problem : mod->messages) {
            out.lines.push_back("mod: " + problem);
        }
        // A copy, so the result does not depend on the local `installed` list, which ends with
        // this function.
        out.mods.push_back(*mod);
    }
    for (const std::string& missing : selection.missing) {
        out.lines.push_back("mod: " + missing + " is enabled but not installed");
    }
    return out;
}

AssetSetup setup_mods(const fs::path& asset_dir, const fs::path& user_dir,
                      std::span<const fs::path> mod_folders) {
    EnabledMods enabled = load_enabled_mods(user_dir, mod_folders);
    AssetSetup out;
    out.index = assets::build_asset_index(asset_dir, user_dir, std::move(enabled.mods));
    out.mod_lines = std::move(enabled.lines);
    return out;
}

std::vector<std::string> list_map_rotation(const gameplay::ServerState& state,
                                           const assets::AssetIndex& assets) {
    std::vector<std::string> lines;
    const std::size_t count = state.rotation.size();
    lines.push_back("rotation (" + std::to_string(count) + " map" + (count == 1 ? "" : "s") + ", " +
                    (state.random_rotation ? "random order" : "in turn") + "):");
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& entry = state.rotation[i];
        std::string number = std::to_string(i + 1);
        // Entry 7 becomes "  7" and entry 12 becomes " 12"; from 1000 on the number keeps its full
        // width and shifts the line.
        if (number.size() < 3) {
            number.insert(0, 3 - number.size(), ' ');
        }
        const std::optional<shell::MissionListInfo> info = shell::read_mission_info(assets, entry);
        std::string line = number + ". " + pad_right(assets::file_stem_of(entry), 10) + " " +
                           (info ? info->display_name : std::string());
        // The whole entry is compared, not its stem, so a map that stands in the rotation twice is
        // marked on both lines.
        if (equals_ignore_ascii_case(entry, state.mission_name)) {
            line += "  <- now";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kr::engine
