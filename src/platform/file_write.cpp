#include "platform/file_write.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "platform/file_read.h"
#include "platform/running_program.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kr::platform {

namespace {

kr::Err<std::string> fail(std::string_view what, const std::filesystem::path& path,
                          std::error_code ec) {
    std::string message(what);
    message += ' ';
    message += path_text(path);
    message += ": ";
    message += ec.message();
    return kr::err(std::move(message));
}

// Unique within the process by the counter and across processes by the id,
// so two writers of the same file never share a temporary file.
std::filesystem::path temporary_path(const std::filesystem::path& path, unsigned long pid) {
    static std::atomic<unsigned long> counter{0};
    std::filesystem::path tmp = path;
    tmp += "." + std::to_string(pid) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
    return tmp;
}

// The decimal number a whole text spells, none for anything else or one too
// large for an unsigned long.
std::optional<unsigned long> decimal_number(std::string_view text) {
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value;
}

// The writer's process id of a temporary file temporary_path made for
// `name`, none when the file name is not of that form.
std::optional<unsigned long> temporary_writer(std::string_view file_name, std::string_view name) {
    constexpr std::string_view kSuffix = ".tmp";
    if (!file_name.starts_with(name) || !file_name.ends_with(kSuffix) ||
        file_name.size() < name.size() + kSuffix.size() + 1 || file_name[name.size()] != '.') {
        return std::nullopt;
    }
    std::string_view middle = file_name.substr(name.size() + 1);
    middle.remove_suffix(kSuffix.size());
    const std::size_t dot = middle.find('.');
    if (dot == std::string_view::npos || !decimal_number(middle.substr(dot + 1))) {
        return std::nullopt;
    }
    return decimal_number(middle.substr(0, dot));
}

#ifndef _WIN32

// Only a process known to be gone lets its file go: an id too large for the
// system, or one no process has.
bool writer_may_run(unsigned long pid) {
    const auto id = static_cast<pid_t>(pid);
    if (id <= 0 || static_cast<unsigned long>(id) != pid) {
        return false;
    }
    return ::kill(id, 0) == 0 || errno != ESRCH;
}

#else

// Only a process known to be gone lets its file go: an id too large for the
// system, or one no process has (the system refuses it as a parameter). A
// process that ended but whose handle another still holds has its exit code.
bool writer_may_run(unsigned long pid) {
    const auto id = static_cast<DWORD>(pid);
    if (static_cast<unsigned long>(id) != pid) {
        return false;
    }
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) {
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

#endif

#ifndef _WIN32

std::error_code last_error() {
    return std::error_code(errno, std::generic_category());
}

// The whole buffer, through short writes and interrupted calls.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The rename is only as durable as the folder entry that records it.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

#endif

}  // namespace

#ifndef _WIN32

namespace {

// Writes the bytes to the new file open as `fd`, flushes them to the disk and
// closes it; on failure the file `written` is removed again. Errors name the
// target `path`.
kr::Status fill_new_file(int fd, const std::filesystem::path& written, std::string_view bytes,
                         const std::filesystem::path& path) {
    const auto abandon = [&](std::string_view what) {
        const std::error_code ec = last_error();
        ::close(fd);
        ::unlink(written.c_str());
        return fail(what, path, ec);
    };
    if (!write_all(fd, bytes)) {
        return abandon("cannot write");
    }
    if (::fsync(fd) != 0) {
        return abandon("cannot flush");
    }
    if (::close(fd) != 0) {
        const std::error_code ec = last_error();
        ::unlink(written.c_str());
        return fail("cannot write", path, ec);
    }
    return {};
}

// A flushed and closed temporary file beside `path` holding the bytes.
kr::Result<std::filesystem::path> write_temporary(const std::filesystem::path& path,
                                                  std::string_view bytes, mode_t mode) {
    std::filesystem::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = temporary_path(path, process_id());
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return fail("cannot create a temporary file for", path, last_error());
    }
    KR_CHECK(fill_new_file(fd, tmp, bytes, path));
    return tmp;
}

// The bytes written straight to a new file, for file systems without links.
kr::Status create_in_place(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        return fail("cannot create", path, last_error());
    }
    KR_CHECK(fill_new_file(fd, path, bytes, path));
    sync_folder(path.parent_path());
    return {};
}

}  // namespace

kr::Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   FileWriteOptions options) {
    KR_TRY(tmp, write_temporary(path, bytes, options.owner_only ? 0600 : 0666));
    if (::rename(tmp->c_str(), path.c_str()) != 0) {
        const std::error_code ec = last_error();
        ::unlink(tmp->c_str());
        return fail("cannot replace", path, ec);
    }
    sync_folder(path.parent_path());
    return {};
}

kr::Status create_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                  FileWriteOptions options) {
    const mode_t mode = options.owner_only ? 0600 : 0666;
    KR_TRY(tmp, write_temporary(path, bytes, mode));
    if (::link(tmp->c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(tmp->c_str());
        // FAT and some network shares have no links.
        if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
            error == EMLINK) {
            return create_in_place(path, bytes, mode);
        }
        return fail("cannot create", path, std::error_code(error, std::generic_category()));
    }
    ::unlink(tmp->c_str());
    sync_folder(path.parent_path());
    return {};
}

#else

namespace {

std::error_code last_error() {
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// A new file, never one that is there already; shared with nobody while it
// is written.
HANDLE create_new(const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Writes the bytes to the new file open as `file`, flushes them to the disk
// and closes it; on failure the file `written` is removed again. Errors name
// the target `path`.
kr::Status fill_new_file(HANDLE file, const std::filesystem::path& written, std::string_view bytes,
                         const std::filesystem::path& path) {
    const auto abandon = [&](std::string_view what, std::error_code ec) {
        CloseHandle(file);
        DeleteFileW(written.c_str());
        return fail(what, path, ec);
    };
    while (!bytes.empty()) {
        // One call writes at most what a DWORD counts.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD done = 0;
        if (!WriteFile(file, bytes.data(), chunk, &done, nullptr)) {
            return abandon("cannot write", last_error());
        }
        bytes.remove_prefix(done);
    }
    if (!FlushFileBuffers(file)) {
        return abandon("cannot flush", last_error());
    }
    if (!CloseHandle(file)) {
        const std::error_code ec = last_error();
        DeleteFileW(written.c_str());
        return fail("cannot write", path, ec);
    }
    return {};
}

// A flushed and closed temporary file beside `path` holding the bytes.
kr::Result<std::filesystem::path> write_temporary(const std::filesystem::path& path,
                                                  std::string_view bytes) {
    std::filesystem::path tmp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = temporary_path(path, process_id());
        file = create_new(tmp);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return fail("cannot create a temporary file for", path, last_error());
    }
    KR_CHECK(fill_new_file(file, tmp, bytes, path));
    return tmp;
}

}  // namespace

// No modes here: the user's profile folder is private already. The rename
// returns only once it is on the disk.
kr::Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   FileWriteOptions) {
    KR_TRY(tmp, write_temporary(path, bytes));
    if (!MoveFileExW(tmp->c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::error_code ec = last_error();
        DeleteFileW(tmp->c_str());
        return fail("cannot replace", path, ec);
    }
    return {};
}

kr::Status create_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                  FileWriteOptions) {
    KR_TRY(tmp, write_temporary(path, bytes));
    const bool linked = CreateHardLinkW(path.c_str(), tmp->c_str(), nullptr);
    const std::error_code ec = last_error();
    DeleteFileW(tmp->c_str());
    if (linked) {
        return {};
    }
    // FAT and some network shares have no links.
    if (ec.value() == ERROR_NOT_SUPPORTED || ec.value() == ERROR_INVALID_FUNCTION) {
        const HANDLE file = create_new(path);
        if (file == INVALID_HANDLE_VALUE) {
            return fail("cannot create", path, last_error());
        }
        return fill_new_file(file, path, bytes, path);
    }
    return fail("cannot create", path, ec);
}

#endif

std::size_t remove_leftover_temporaries(const std::filesystem::path& folder,
                                        std::string_view name) {
    std::size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::optional<unsigned long> writer =
            temporary_writer(path_text(it->path().filename()), name);
        std::error_code status_error;
        if (!writer || !it->is_regular_file(status_error) || it->is_symlink(status_error) ||
            writer_may_run(*writer)) {
            continue;
        }
        std::error_code remove_error;
        if (std::filesystem::remove(it->path(), remove_error)) {
            ++removed;
        }
    }
    return removed;
}

kr::Status keep_file_aside(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path aside = path;
    aside += std::string(suffix);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        return kr::err("cannot rename " + path_text(path) + " to " + path_text(aside) + ": " +
                       ec.message());
    }
    return {};
}

namespace {

std::FILE* open_binary(const std::filesystem::path& path, bool append) {
#ifdef _WIN32
    return ::_wfopen(path.c_str(), append ? L"ab" : L"wb");
#else
    return std::fopen(path.c_str(), append ? "ab" : "wb");
#endif
}

}  // namespace

std::FILE* open_for_writing(const std::filesystem::path& path) {
    return open_binary(path, false);
}

std::FILE* open_for_appending(const std::filesystem::path& path) {
    return open_binary(path, true);
}

}  // namespace kr::platform
