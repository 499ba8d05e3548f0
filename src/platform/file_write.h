#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace kr::platform {

struct FileWriteOptions {
    // Created readable and writable by the owner alone (mode 0600) where the
    // system has modes; ignored elsewhere.
    bool owner_only = false;
};

// Replaces the file with `bytes` so that a reader sees either the old file
// or the whole new one, never a part: the bytes go to a temporary file in
// the same folder, are flushed to the disk and the temporary file is renamed
// over the target. On failure the temporary file is removed, the target is
// left as it was, and the error names the path.
kr::Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   FileWriteOptions options = {});

// Creates a new file holding `bytes`, never replacing one: the bytes go to a
// temporary file in the same folder, are flushed to the disk, and the
// temporary file is linked in under the name, which fails when the name is
// taken. So the name never shows part of the bytes, even after a crash. On a
// file system without links the file is written in place in create-new mode
// and removed again when that fails. On failure nothing is left behind and
// the error names the path.
kr::Status create_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                  FileWriteOptions options = {});

// Removes what the two writes above leave when their process ends between
// writing the temporary file and renaming it: the files in `folder` named
// "{name}.{pid}.{n}.tmp" (decimal pid and counter) whose process is no longer
// running, since a running one may be about to rename its file. Any other
// file, a folder or a link of such a name stays. Where the writer's process
// cannot be told, nothing is removed. The number of files removed.
std::size_t remove_leftover_temporaries(const std::filesystem::path& folder, std::string_view name);

// Renames the file to the same name with `suffix` appended ("settings.ron"
// to "settings.ron.bad"), replacing an older file of that name.
kr::Status keep_file_aside(const std::filesystem::path& path, std::string_view suffix);

// Opens the file for binary writing, creating or truncating it, with a
// path of any characters the system allows. Null on failure, errno set.
std::FILE* open_for_writing(const std::filesystem::path& path);

// Opens the file for binary appending, creating it when missing, with a
// path of any characters the system allows. Null on failure, errno set.
std::FILE* open_for_appending(const std::filesystem::path& path);

}  // namespace kr::platform
