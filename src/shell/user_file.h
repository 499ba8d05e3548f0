#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace kr::shell {

// The name an unreadable user file is kept under, beside it.
inline constexpr std::string_view kBadFileSuffix = ".bad";

// One user data file on disk (players.ron, settings.ron, ...), as the host
// reads and saves it. It remembers whether the file failed to read or to
// parse, so that the first save keeps that file aside as NAME.bad instead of
// overwriting what the user may still want. Its texts name the file but hold
// none of its contents.
class UserFile {
public:
    // `label` names the file in the texts ("settings" gives "settings not
    // saved: ..."); empty takes the file's name.
    explicit UserFile(std::filesystem::path path, std::string label = {});

    const std::filesystem::path& path() const { return path_; }

    // The bytes; none when there is no file. A file that cannot be read gives
    // "{path}: {reason}" and is remembered as unreadable.
    kr::Result<std::optional<std::string>> load();

    // The caller's reader refused the bytes that `load` gave.
    void mark_unreadable() { failed_to_read_ = true; }
    // Whether the last load found a file that did not read.
    bool failed_to_read() const { return failed_to_read_; }

    // Writes the text atomically, readable by the owner only: a reader, or a
    // crash, sees the old file or the whole new one. The first save after a
    // failed read renames the unreadable file to NAME.bad (replacing an older
    // one) and returns a note for the console saying so; if that rename fails
    // nothing is written. Errors read "{label} not saved: {reason}", the
    // reason naming the path.
    kr::Result<std::optional<std::string>> save(std::string_view text);

private:
    std::filesystem::path path_;
    std::string label_;
    bool failed_to_read_ = false;
};

}  // namespace kr::shell
