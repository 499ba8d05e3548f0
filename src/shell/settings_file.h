#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"
#include "shell/settings_record.h"

namespace kr::shell {

// The name an unreadable settings file is kept under, beside it.
inline constexpr std::string_view kBadSettingsSuffix = ".bad";

// settings.ron on disk. It remembers whether the file failed to read, so that
// the first save keeps that file aside instead of overwriting what the user
// may still want. None of its texts holds a setting's value: a password in
// the file never reaches the console through them.
class SettingsFile {
public:
    explicit SettingsFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    // The record; none when there is no file. A file that cannot be read or
    // does not read as the record gives the error text ("{path}: {reason}").
    kr::Result<std::optional<Settings>> load();

    // Whether the last load found a file that did not read.
    bool failed_to_read() const { return failed_to_read_; }

    // Writes the record atomically, readable by the owner only. The first save
    // after a failed load renames the unreadable file to settings.ron.bad
    // (replacing an older one) and returns a note for the console saying so;
    // if that rename fails nothing is written.
    kr::Result<std::optional<std::string>> save(const Settings& settings);

private:
    std::filesystem::path path_;
    bool failed_to_read_ = false;
};

}  // namespace kr::shell
