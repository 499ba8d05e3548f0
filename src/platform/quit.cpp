#include "platform/quit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace kr::platform {

namespace {

// Written from a signal handler: only a lock-free atomic is safe there.
std::atomic<bool> g_quit{false};
std::atomic<bool> g_quit_marked{false};
std::atomic<bool> g_quit_answered{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// What wakes the watch: a signal handler may write to a pipe, and nothing
// else that a waiting thread could see. Made on first use rather than at
// the program's start, so that it never takes the number of a standard
// stream the process was started without.
std::once_flag g_wake_made;
#ifdef _WIN32
HANDLE g_wake = nullptr;
#else
std::atomic<int> g_wake_read{-1};
std::atomic<int> g_wake_write{-1};
static_assert(std::atomic<int>::is_always_lock_free);
#endif

void make_wake() {
    std::call_once(g_wake_made, [] {
#ifdef _WIN32
        g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
#else
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        for (int fd : fds) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            // A full pipe already wakes the watch: the handler's write may
            // then fail, never wait.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        g_wake_read.store(fds[0]);
        g_wake_write.store(fds[1]);
#endif
    });
}

// Safe in a signal handler once make_wake has run; does nothing before.
void wake() {
#ifdef _WIN32
    if (g_wake != nullptr) {
        SetEvent(g_wake);
    }
#else
    const int fd = g_wake_write.load();
    if (fd >= 0) {
        const int saved = errno;
        const char byte = 'w';
        (void)!::write(fd, &byte, 1);
        errno = saved;
    }
#endif
}

// Without a wake (the system gave no pipe), the watch looks again this often.
constexpr std::chrono::milliseconds kUnwokenLook{100};

// Waits until woken, or at most `limit` when one is given.
void wait_for_wake(std::optional<std::chrono::milliseconds> limit) {
#ifdef _WIN32
    if (g_wake == nullptr) {
        Sleep(static_cast<DWORD>(std::min(limit.value_or(kUnwokenLook), kUnwokenLook).count()));
        return;
    }
    (void)WaitForSingleObject(g_wake, limit ? static_cast<DWORD>(limit->count()) : INFINITE);
#else
    const int fd = g_wake_read.load();
    if (fd < 0) {
        (void)::poll(
            nullptr, 0,
            static_cast<int>(std::min(limit.value_or(kUnwokenLook), kUnwokenLook).count()));
        return;
    }
    pollfd waiting{fd, POLLIN, 0};
    (void)::poll(&waiting, 1, limit ? static_cast<int>(limit->count()) : -1);
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
#endif
}

void on_quit_request() {
    g_quit.store(true);
    g_quit_marked.store(true);
    wake();
}

#ifdef _WIN32
BOOL WINAPI on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        on_quit_request();
        return TRUE;
    }
    return FALSE;
}
#else
void on_quit_signal(int) {
    on_quit_request();
}
#endif

}  // namespace

bool quit_flag() {
    return g_quit.load();
}
void raise_quit_flag() {
    g_quit.store(true);
}
void reset_quit_flag() {
    g_quit.store(false);
    g_quit_marked.store(false);
    g_quit_answered.store(false);
}

Status install_quit_handlers() {
    // Before the handlers: from their first call on they wake the watch.
    make_wake();
#ifdef _WIN32
    if (!SetConsoleCtrlHandler(&on_console_event, TRUE)) {
        return err("cannot install the Ctrl-C handler: error " + std::to_string(GetLastError()));
    }
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &on_quit_signal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted reads so that a console thread blocked on standard
    // input carries on; the engine sees the flag on its next pass.
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGINT, SIGTERM}) {
        if (sigaction(signal_number, &action, nullptr) != 0) {
            return err(std::string("cannot install the Ctrl-C handler: ") + std::strerror(errno));
        }
    }
#endif
    return {};
}

void mark_quit_request() {
    make_wake();
    g_quit_marked.store(true);
    wake();
}

bool quit_request_marked() {
    return g_quit_marked.load();
}

void mark_quit_answered() {
    g_quit_answered.store(true);
}

bool quit_answered() {
    return g_quit_answered.load();
}

void note_watched_end() {
    make_wake();
    wake();
}

bool wait_for_end_after_quit(const std::function<bool()>& ended, std::chrono::milliseconds grace) {
    using Clock = std::chrono::steady_clock;
    make_wake();
    std::optional<Clock::time_point> deadline;
    for (;;) {
        if (ended()) {
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (!deadline && g_quit_marked.load()) {
            deadline = now + grace;
        }
        if (deadline && now >= *deadline) {
            return false;
        }
        std::optional<std::chrono::milliseconds> limit;
        if (deadline) {
            limit = std::max(std::chrono::ceil<std::chrono::milliseconds>(*deadline - now),
                             std::chrono::milliseconds(1));
        }
        wait_for_wake(limit);
    }
}

}  // namespace kr::platform
