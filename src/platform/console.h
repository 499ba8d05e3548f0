#pragma once

namespace kr::platform {

// Makes sure the process can write to a console where one is needed; true
// when standard output and error reach one. On Linux and macOS a process
// always has its standard streams (a terminal, a pipe or a file), so this is
// true there whatever `server_mode` asks. On Windows: true when the process
// has a console window, else when it can attach to its parent's console,
// else (for `server_mode` only) when it can open a console of its own, else
// when its standard error goes to a file, a pipe or a device its starter
// handed it.
bool attach_console(bool server_mode);

// A write to a pipe whose reader has gone then fails with an error the
// writer handles, instead of the signal ending the process.
void ignore_broken_pipe_signal();

}  // namespace kr::platform
