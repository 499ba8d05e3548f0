#pragma once

#include <chrono>
#include <functional>

#include "platform/result.h"

namespace kr::platform {

// The process-wide quit flag: false at start, raised by Ctrl-C or SIGTERM (once
// the handlers are installed) and polled by the engine once per frame or step.
bool quit_flag();
void raise_quit_flag();
// For tests, which share one process: puts the flag back to false, and the
// quit request with it.
void reset_quit_flag();

// Installs the handlers for Ctrl-C and SIGTERM (a console control handler on
// Windows). They only raise the flag and mark the quit request; the engine
// decides when to stop.
Status install_quit_handlers();

// A quit asked of the process, whatever asked it: the handlers above mark
// it, and so does the game when it takes a close of its window or its quit
// key (the handlers mark it their own way, which is safe in a signal
// handler; this call is not). Once marked it stays so. It wakes
// wait_for_end_after_quit.
void mark_quit_request();
bool quit_request_marked();
// The game has answered the request: what it keeps is saved, and only its
// teardown is left.
void mark_quit_answered();
bool quit_answered();

// Waits until `ended` answers true, asked again each time the thread it
// watches says it ended (note_watched_end) or a quit request is marked.
// Once a request is marked, waits at most `grace` longer: false when the
// grace ran out first, as when a driver holds the thread that would answer
// the request for good.
bool wait_for_end_after_quit(const std::function<bool()>& ended, std::chrono::milliseconds grace);
// Wakes wait_for_end_after_quit to ask its `ended` again.
void note_watched_end();

}  // namespace kr::platform
