#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

// Running an external program and reading what it prints, without a shell in
// between: the program is named by its absolute path and its arguments go to
// it as they are, so no text of ours is ever read as a command line.
namespace kr::platform {

// The first executable regular file `name` in the folders of `search_path`
// (the PATH list: ':' between folders, ';' on Windows). Relative and empty
// folders are passed over, so the answer is always an absolute path and
// never depends on the working directory. On Windows a name without an
// extension also finds "{name}.exe". None when no folder has one, or when
// the name holds a folder separator.
std::optional<std::filesystem::path> find_program(std::string_view name,
                                                  std::string_view search_path);

// The Windows command line that a program's C runtime (and
// CommandLineToArgvW) splits back into exactly `args`: each argument as it
// is where it holds no blank or quote, else in quotes with its quotes and
// the backslashes before them escaped. How the programs below hand their
// arguments over on Windows, where a process gets one line, not a list.
std::string windows_command_line(std::span<const std::string> args);

// Starts the program with the arguments, an empty standard input and its
// standard error discarded, collects its standard output whole and waits for
// it to end. None when it cannot be started, is ended by a signal or exits
// with a status other than 0.
std::optional<std::string> run_program_output(const std::filesystem::path& program,
                                              std::span<const std::string> args);

// How a run of run_program ended.
struct ProgramRun {
    // Exited with status 0.
    bool success = false;
    // Killed because the cancel check asked for it; `success` is false then.
    bool cancelled = false;
    // "exit status 1", "killed by signal 9" and the like; on Windows, where
    // there are no signals, "killed" after a cancel and "ended by exception
    // 0xC0000005" for a crash.
    std::string status;
    // The last bytes the program wrote on its standard error, at most the
    // cap asked for.
    std::string error_tail;
};

struct RunOptions {
    // How many of the last bytes of standard error to keep; 0 discards it.
    // A program's summary comes at the end of what it prints, and a
    // talkative one must not fill our memory, so only the tail is kept.
    std::size_t error_cap = 0;
    // Asked every few milliseconds while the program runs; when it answers
    // true the program is killed (SIGKILL; TerminateProcess on Windows) and
    // reaped. Empty: never asked.
    std::function<bool()> cancelled{};
};

// Starts the program with the arguments (each one argument, as given), its
// standard input and output on /dev/null, and waits for it to end or to be
// cancelled. The error is the system's reason when it cannot be started.
Result<ProgramRun> run_program(const std::filesystem::path& program,
                               std::span<const std::string> args, const RunOptions& options);

// The program that shows a folder in the system's file manager, or a web
// page in the user's browser, given the one as its argument; looked up in
// PATH. On Windows Explorer, which hands an address to the default browser
// (its folder, the system's own, is always in PATH); elsewhere the
// desktop's opener of freedesktop.org.
#ifdef _WIN32
inline constexpr std::string_view kDesktopOpener = "explorer.exe";
#else
inline constexpr std::string_view kDesktopOpener = "xdg-open";
#endif

// Starts the program, looked up in the folders of PATH, with `argument` as
// its one argument and its standard streams on /dev/null, and does not wait
// for it: a short-lived thread collects its exit. No shell reads the
// argument. "cannot open {argument} with {program}: {reason}" when it cannot
// be started.
Status open_with_program(std::string_view program, std::string_view argument);

}  // namespace kr::platform
