#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace kr::shell {

// The files the start-up loaders see: the earlier game's scripts they import
// from and the user data files they create. Names are relative ("settings.ron",
// "game/client/prefs.cs"); how a name is resolved belongs to the
// implementation, so the loaders can run against a folder on disk, the
// earlier game's installation or a test's files in memory.
struct UserDirFiles {
    virtual ~UserDirFiles() = default;

    // The file's bytes, or nothing when there is no such file or it cannot be
    // read; the loaders treat both the same, so the reason is not passed on.
    virtual std::optional<std::string> read_text(std::string_view relative_name) const = 0;
    // The same read under the name the import's steps use for it.
    std::optional<std::string> read_file(std::string_view relative_name) const {
        return read_text(relative_name);
    }

    // Writes a new file with exactly these bytes.
    virtual kr::Status create_file(std::string_view relative_name, std::string_view bytes) = 0;
};

}  // namespace kr::shell
