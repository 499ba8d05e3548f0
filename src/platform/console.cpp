#include "platform/console.h"

#ifdef _WIN32
#include <cstdio>

#include <windows.h>
#else
#include <signal.h>
#endif

namespace kr::platform {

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

#else

bool attach_console(bool server_mode) {
    (void)server_mode;
    return true;
}

void ignore_broken_pipe_signal() {
    ::signal(SIGPIPE, SIG_IGN);
}

#endif

}  // namespace kr::platform
