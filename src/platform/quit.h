#pragma once

#include "platform/result.h"

namespace kr::platform {

// The process-wide quit flag: false at start, raised by Ctrl-C or SIGTERM (once
// the handlers are installed) and polled by the engine once per frame or step.
bool quit_flag();
void raise_quit_flag();
// For tests, which share one process: puts the flag back to false.
void reset_quit_flag();

// Installs the handlers for Ctrl-C and SIGTERM (a console control handler on
// Windows). They only raise the flag; the engine decides when to stop.
Status install_quit_handlers();

}  // namespace kr::platform
