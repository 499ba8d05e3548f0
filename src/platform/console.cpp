#include "platform/console.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace kr::platform {

bool attach_console(bool server_mode) {
    (void)server_mode;
    return true;
}

void ignore_broken_pipe_signal() {
#ifndef _WIN32
    ::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace kr::platform
