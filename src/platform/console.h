#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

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

// Opens each of standard input, output and error that the process was
// started without (`korvel >&-`) on the null device. Called first thing at
// the start: a file the process opens later would otherwise take the free
// number, and whatever is written to that stream would land in it. Windows
// has no such numbering of its standard handles; there it does nothing.
void open_missing_standard_streams();

// Why standard output took no more text.
struct OutputFailure {
    // The output is not there at all, or nobody can read it any more (no
    // standard output, a pipe whose reader ended): nothing to report.
    bool gone = false;
    // The system's text for the error ("No space left on device").
    std::string reason;
};

// Writes all of `bytes` to standard output below the C library's stream, so
// that nothing is left in that stream's buffer for the process's exit to
// write; blocks as long as the output makes it wait. On Windows the line
// feeds reach a console or file as CR LF, as the C library writes text.
Result<void, OutputFailure> write_standard_output(std::string_view bytes);

// Writes `bytes` (a short line, at most 512 bytes) to standard error only
// where that cannot wait: a file or a terminal, or a pipe with room for the
// line now. A pipe nobody reads, or one whose room Windows will not tell,
// gets nothing. False when nothing was written.
bool write_error_without_waiting(std::string_view bytes);

}  // namespace kr::platform
