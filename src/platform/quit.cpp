#include "platform/quit.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace kr::platform {

namespace {

// Written from a signal handler: only a lock-free atomic is safe there.
std::atomic<bool> g_quit{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifdef _WIN32
BOOL WINAPI on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        g_quit.store(true);
        return TRUE;
    }
    return FALSE;
}
#else
void on_quit_signal(int) {
    g_quit.store(true);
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
}

Status install_quit_handlers() {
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

}  // namespace kr::platform
