#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/file_index.h"
#include "platform/result.h"
#include "shell/user_dir_files.h"

namespace kr::shell {

// The user data directory on disk, for the start-up loaders and the
// first-start import. Its files are listed once, when the object is made, in
// an index that finds a relative name whatever its letter case; after that a
// file counts as present when the index lists it, and the operations here
// keep the index up to date with what they create and move. Names are
// relative with "/" separators ("settings.ron", "game/client/prefs.cs").
class UserDir : public UserDirFiles {
public:
    explicit UserDir(std::filesystem::path directory);

    const std::filesystem::path& directory() const { return directory_; }
    const assets::FileIndex& index() const { return index_; }

    // The bytes of the listed file; nothing for a name that is not listed or
    // a file that cannot be read.
    std::optional<std::string> read_text(std::string_view name) const override;

    // A new file, readable by the owner only (imported preferences carry the
    // server password). Refuses a listed name with "{name} exists" and a name
    // that is not a plain relative path; makes the missing parent folders;
    // never replaces a file on disk, listed or not. The bytes appear under
    // the name whole or not at all, so a failed write or a crash leaves no
    // part of a file behind. The name is listed on success only.
    kr::Status create_file(std::string_view name, std::string_view bytes) override;

    bool is_listed(std::string_view name) const;
    // The listed file's relative path as spelled on disk.
    std::optional<std::string> on_disk_name(std::string_view name) const;
    // Listed, or something on disk at the name as spelled (a file made by
    // another program since the listing, a folder, a link).
    bool is_taken(std::string_view name) const;

    // Renames the listed file `name` to `target`, making the target's missing
    // parent folders, and lists it under the target in place of the old name.
    // A target that is taken fails with "{target} exists"; on any failure the
    // file stays where it was and the index is unchanged.
    kr::Status move_file(std::string_view name, std::string_view target);

    // Takes the name out of the index; the disk is not touched.
    void forget(std::string_view name);

private:
    std::filesystem::path directory_;
    assets::FileIndex index_;
};

}  // namespace kr::shell
