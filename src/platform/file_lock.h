#pragma once

#include <filesystem>
#include <optional>

#include "platform/result.h"

// A lock that one process at a time holds on a file, for work that two
// copies of the program must not do at once. The system holds it for the
// open file: it ends with the object, and with the process however that
// ends, so a killed holder leaves no lock behind (the file stays, unlocked).
namespace kr::platform {

class FileLock {
public:
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif
    explicit FileLock(Handle handle) : handle_(handle) {}
    friend Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path);
    void release();

    std::optional<Handle> handle_;
};

// Takes the lock on `path`, creating the file when it is missing, without
// waiting: the lock, none when another holder has it, or "{path}: {reason}"
// when the file cannot be opened or locked.
Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path);

}  // namespace kr::platform
