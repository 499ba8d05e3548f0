#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "shell/settings_record.h"
#include "shell/user_file.h"

namespace kr::shell {

inline constexpr std::string_view kSettingsFileName = "settings.ron";

// settings.ron on disk, kept by a UserFile: a file that failed to read is
// kept aside as settings.ron.bad by the first save. None of its texts holds a
// setting's value: a password in the file never reaches the console through
// them.
class SettingsFile {
public:
    explicit SettingsFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return file_.path(); }

    // The record; none when there is no file. A file that cannot be read or
    // does not read as the record gives the error text ("{path}: {reason}").
    kr::Result<std::optional<Settings>> load();

    // Whether the last load found a file that did not read.
    bool failed_to_read() const { return file_.failed_to_read(); }

    // Writes the record atomically, readable by the owner only. The first save
    // after a failed load renames the unreadable file to settings.ron.bad
    // (replacing an older one) and returns a note for the console saying so;
    // if that rename fails nothing is written.
    kr::Result<std::optional<std::string>> save(const Settings& settings);

private:
    UserFile file_;
};

}  // namespace kr::shell
