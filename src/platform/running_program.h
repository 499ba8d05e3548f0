#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The running program itself: what names it among the system's processes,
// where its executable lies and what it was started with.
namespace kr::platform {

// The process's id, as the system numbers it.
unsigned long process_id();

// The absolute path of the running program's executable; none where the
// system will not say.
std::optional<std::filesystem::path> executable_path();

// The program's arguments in UTF-8, the program path first, from main's
// `argc` and `argv`. On Windows they are read again from the wide command
// line, since argv there holds the ANSI code page's text, which loses every
// character outside it; elsewhere they are argv as it is.
std::vector<std::string> program_arguments(int argc, char** argv);

// What main returns, `code`, once the process may end. On Windows it ends
// the process here, the standard streams flushed, without the C runtime's
// exit handlers: the console's reader thread is still blocked reading
// standard input then, and the POSIX thread library's teardown of its thread
// keys, which runs among those handlers, can wait on it until standard input
// closes (a server told `quit` on a pipe that stays open hung so).
// Elsewhere it gives `code` back for main to return.
int finish_process(int code);

// Ends the process now with `code`, whatever its other threads are doing:
// no exit handler, no stream flushed, no library's teardown (a driver's
// might wait on the thread that holds it).
[[noreturn]] void end_process_now(int code);

}  // namespace kr::platform
