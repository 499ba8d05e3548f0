#include "platform/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace kr::platform {

namespace {

OutputFailure output_failure(int error) {
    return OutputFailure{error == EBADF || error == EPIPE,
                         error != 0 ? std::strerror(error) : "unknown error"};
}

}  // namespace

#ifdef _WIN32

namespace {

// True when the handle is a file, a pipe or a console already: a stream
// the user redirected stays where they sent it.
bool reaches_somewhere(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A console attached or made after start is not yet behind the C library's
// streams: those that reach nowhere are opened on it.
void open_streams_on_console() {
    if (!reaches_somewhere(STD_OUTPUT_HANDLE)) {
        (void)std::freopen("CONOUT$", "w", stdout);
    }
    if (!reaches_somewhere(STD_ERROR_HANDLE)) {
        (void)std::freopen("CONOUT$", "w", stderr);
    }
}

}  // namespace

// A program started from a console window has one; one started from
// Explorer or a shortcut has none, and takes its parent's (a console that
// started it with `start`) or, for a server, a console of its own. Without
// any console (a game, or a server where none can be made), a standard
// error handed over by the program that started it (a launcher, a script)
// is where its lines go.
bool attach_console(bool server_mode) {
    if (GetConsoleWindow() != nullptr) {
        return true;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS) || (server_mode && AllocConsole())) {
        open_streams_on_console();
        return true;
    }
    return reaches_somewhere(STD_ERROR_HANDLE);
}

// Windows has no such signal: a write to a pipe whose reader has gone fails
// with an error already.
void ignore_broken_pipe_signal() {}

void open_missing_standard_streams() {}

// The C library's descriptor of the stream, in text mode: the one a console
// attached after the start was opened on (open_streams_on_console).
Result<void, OutputFailure> write_standard_output(std::string_view bytes) {
    const int fd = _fileno(stdout);
    if (fd < 0) {
        return err(output_failure(EBADF));
    }
    while (!bytes.empty()) {
        const int written = _write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
        if (written < 0) {
            return err(output_failure(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

bool write_error_without_waiting(std::string_view bytes) {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
        return false;
    }
    DWORD written = 0;
    return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

#else

bool attach_console(bool server_mode) {
    (void)server_mode;
    return true;
}

void ignore_broken_pipe_signal() {
    ::signal(SIGPIPE, SIG_IGN);
}

void open_missing_standard_streams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lowest free number is the missing stream's own.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            (void)::dup2(opened, fd);
            (void)::close(opened);
        }
    }
}

Result<void, OutputFailure> write_standard_output(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return err(output_failure(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

bool write_error_without_waiting(std::string_view bytes) {
    // A pipe or terminal that polls writable takes at least PIPE_BUF bytes
    // (512 or more) without waiting; a file always polls so.
    pollfd ready{STDERR_FILENO, POLLOUT, 0};
    if (bytes.size() > 512 || ::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
        return false;
    }
    return ::write(STDERR_FILENO, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

#endif

}  // namespace kr::platform
