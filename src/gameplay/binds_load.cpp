/*
 * Builds the key bindings in layers: the default text is parsed first, the player's binds.ron is
 * merged over it, and the result is applied to the action maps. Failures do not stop the load.
 * Unusable defaults add an error line and leave an empty set, into which the player's bindings are
 * still merged; an unusable player file adds a notice and leaves the defaults as they were.
 */
#include "gameplay/binds_load.h"

#include <utility>

#include "assets/mod_overlay.h"
#include "gameplay/binds_file.h"
#include "platform/utf8.h"

namespace kr::gameplay {

Binds load_default_binds(const KeyBindsSources& sources, KeyBindsLoadReport& report) {
    std::filesystem::path path = std::filesystem::path("data") / "binds.ron";
    std::string text;
    if (sources.default_text) {
        text = std::string(*sources.default_text);
    } else {
        Result<assets::OverlaidText> file = assets::read_overlaid_text(sources.asset_dir / path);
        if (!file) {
            report.error_lines.push_back(file.error());
            return {};
        }
        // A later parse error then names the file that was really read; with default_text the path
        // stays data/binds.ron.
        path = std::move(file->path);
        text = std::move(file->text);
    }
    Result<Binds> binds = load_binds_text(text);
    if (!binds) {
        report.error_lines.push_back(assets::file_error(path, binds.error()));
        return {};
    }
    return std::move(*binds);
}

Binds read_key_binds(const KeyBindsSources& sources, KeyBindsLoadReport& report) {
    Binds defaults = load_default_binds(sources, report);
    std::optional<std::string> bytes =
        sources.user_files != nullptr ? sources.user_files->read_text("binds.ron") : std::nullopt;
    if (!bytes) {
        return defaults;
    }
    Result<Binds> user = load_binds_text(to_valid_utf8(*bytes));
    if (!user) {
        report.notices.push_back("binds.ron: " + user.error() + " (the default bindings apply)");
        return defaults;
    }
    merge_binds(defaults, std::move(*user));
    return defaults;
}

KeyBindsLoadReport load_key_binds(ActionMaps& maps, const KeyBindsSources& sources,
                                  const BindConditions& conditions) {
    // Called for its effect on `maps`: MoveMap has to exist even when the read yields no bindings.
    get_action_map(maps, "MoveMap");
    KeyBindsLoadReport report;
    const Binds binds = read_key_binds(sources, report);
    for (std::string& notice : apply_binds_to_action_maps(maps, binds, conditions)) {
        report.notices.push_back(std::move(notice));
    }
    return report;
}

}  // namespace kr::gameplay
