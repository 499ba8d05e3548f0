/*
 * Loads and saves the settings record through a UserFile, which does the disk work while the
 * record code does the parsing and rendering.
 */
#include "shell/settings_file.h"

#include <utility>

#include "assets/layout.h"
#include "platform/utf8.h"

namespace kr::shell {

SettingsFile::SettingsFile(std::filesystem::path path) : file_(std::move(path), "settings") {}

kr::Result<std::optional<Settings>> SettingsFile::load() {
    KR_TRY(bytes, file_.load());
    if (!bytes->has_value()) {
        return std::optional<Settings>();
    }
    auto settings = load_settings_file(to_valid_utf8(**bytes));
    if (!settings.ok()) {
        // Reading the bytes succeeded, so the UserFile has to be told that their content did not
        // parse; the next save depends on that mark.
        file_.mark_unreadable();
        return kr::err(assets::path_to_text(path()) + ": " + settings.error());
    }
    return std::optional<Settings>(std::move(settings).value());
}

kr::Result<std::optional<std::string>> SettingsFile::save(const Settings& settings) {
    // Rendering comes first, so a writer error returns before the file is touched.
    auto text = render_settings_file(settings, kSettingsHeader);
    if (!text.ok()) {
        return kr::err("settings not saved: " + text.error());
    }
    return file_.save(*text);
}

}  // namespace kr::shell
