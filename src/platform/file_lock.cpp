/*
 * Holds an exclusive file lock through an open handle: try_lock_file opens the file, tries the
 * lock without waiting and hands the handle to a FileLock, which closes it when destroyed. A lock
 * held elsewhere is an empty optional, not an error. A set handle_ means ownership, so moves empty
 * their source, and a failed lock attempt closes the handle itself.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "platform/file_read.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kr::platform {

namespace {

kr::Err<std::string> fail(const std::filesystem::path& path, std::error_code ec) {
    return kr::err(path_text(path) + ": " + ec.message());
}

}  // namespace

// Moving the optional alone would leave other's handle set, and both objects would close it.
FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    // Without this test, assigning an object to itself would give up its lock.
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

// Closing the file ends the lock.
void FileLock::release() {
    if (!handle_) {
        return;
    }
#ifdef _WIN32
    CloseHandle(*handle_);
#else
    ::close(*handle_);
#endif
    // Makes a further release do nothing.
    handle_.reset();
}

Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path) {
#ifdef _WIN32
    // Shared for reading, writing and deleting: only the lock excludes.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return fail(path,
                    std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    }
    OVERLAPPED at{};
    // Locks one byte at offset 0, which works on an empty file too, since a range may lie past the
    // end.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // Read before CloseHandle, which may change it.
        const DWORD code = GetLastError();
        CloseHandle(file);
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
            return std::optional<FileLock>();
        }
        return fail(path, std::error_code(static_cast<int>(code), std::system_category()));
    }
    return std::optional<FileLock>(FileLock(file));
#else
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail(path, std::error_code(errno, std::generic_category()));
    }
    int locked = 0;
    do {
        // A signal can interrupt the call, which is then repeated.
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int code = errno;
        ::close(fd);
        // The lock belongs to this open file, so a second try within the same process also ends
        // here.
        if (code == EWOULDBLOCK) {
            return std::optional<FileLock>();
        }
        return fail(path, std::error_code(code, std::generic_category()));
    }
    return std::optional<FileLock>(FileLock(fd));
#endif
}

}  // namespace kr::platform
