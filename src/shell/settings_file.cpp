#include "shell/settings_file.h"

#include <system_error>
#include <utility>

#include "assets/layout.h"
#include "platform/file_read.h"
#include "platform/file_write.h"
#include "platform/utf8.h"

namespace kr::shell {

SettingsFile::SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}

kr::Result<std::optional<Settings>> SettingsFile::load() {
    failed_to_read_ = false;
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        return std::optional<Settings>();
    }
    const auto failed = [&](const std::string& why) {
        failed_to_read_ = true;
        return kr::err(assets::path_to_text(path_) + ": " + why);
    };
    if (status.type() == std::filesystem::file_type::directory) {
        return failed("is a folder, not a file");
    }
    auto bytes = platform::read_whole_file(path_);
    if (!bytes.ok()) {
        return failed(bytes.error());
    }
    auto settings = load_settings_file(to_valid_utf8(*bytes));
    if (!settings.ok()) {
        return failed(settings.error());
    }
    return std::optional<Settings>(std::move(settings).value());
}

kr::Result<std::optional<std::string>> SettingsFile::save(const Settings& settings) {
    auto text = render_settings_file(settings, kSettingsHeader);
    if (!text.ok()) {
        return kr::err("settings not saved: " + text.error());
    }
    std::optional<std::string> note;
    if (failed_to_read_) {
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path_, ec);
        // A file removed since has nothing left to keep.
        if (status.type() != std::filesystem::file_type::not_found) {
            if (auto kept = platform::keep_file_aside(path_, kBadSettingsSuffix); !kept.ok()) {
                return kr::err("settings not saved: " + kept.error());
            }
            std::filesystem::path aside = path_;
            aside += std::string(kBadSettingsSuffix);
            note = "the unreadable settings file was kept as " + assets::path_to_text(aside);
        }
        failed_to_read_ = false;
    }
    if (auto written = platform::replace_file_atomically(path_, *text, {.owner_only = true});
        !written.ok()) {
        if (note) {
            return kr::err(written.error() + "; " + *note);
        }
        return kr::err(std::move(written).error());
    }
    return note;
}

}  // namespace kr::shell
