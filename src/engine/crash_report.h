#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/panic_hook.h"
#include "platform/result.h"

// The fatal-error report: when the program cannot go on, one line on
// standard error, a record in logs/crash.log of the user data directory and,
// in the windowed game, the system's message box.
// The first report of a process truncates the file and writes its header
// (product, version, system with its version, architecture, Unix time, the
// command line); every report then appends its text. The panic hook
// installed here writes each panic with its thread, place and backtrace, and
// remembers the first panic's message for the process entry's final report.
// Process-wide state, safe from any thread.
namespace kr::engine {

// Keeps `dir` as the folder of logs/crash.log (replacing an earlier one).
// The first call also installs crash_panic_hook, which passes each panic on
// to the hook it replaced.
void install_crash_handler(const std::filesystem::path& dir);

// The arguments the header's "command line: " shows, the program path
// first. The process entry gives them before anything can fail.
void set_crash_command_line(std::span<const std::string> args);

// The folder of the crash report; none before the first install.
std::optional<std::filesystem::path> crash_report_dir();

// The folder's "logs/crash.log", or the per-user data directory's while no
// folder was given.
std::filesystem::path crash_log_path();

// Appends `text` and a line feed to the crash report (the first report of
// the process truncates it and writes the header first); the file's path,
// or "{path}: {reason}" when a folder or the file cannot be made or written.
// One report is written at a time.
Result<std::filesystem::path> write_crash_report(std::string_view text);

// "error: {text}" on standard error alone.
void report_error_line(std::string_view text);

// The message box's text for a fatal error: "Korvel stopped because of an
// error:", the text, and where the report went ("The details are in
// {path} ...") or why it is missing ("(The report could not be written to
// {path}: {reason}.)").
std::string fatal_error_dialog_text(std::string_view text,
                                    const Result<std::filesystem::path>& report);

// The final report: "error: {text}" on standard error and in the crash
// report, then, when `show_dialog` asks for it, the native message box
// until the user closes it: platform::show_error_dialog, which shows one only
// on Windows and not while KR_NO_ERROR_DIALOG is set to a non-empty value.
// The import, master and dedicated roles ask for none.
void report_fatal_error(std::string_view text, bool show_dialog);

// The first panic's message and its place (" at FILE:LINE", when the panic
// was told it); none before a panic.
std::optional<std::string> first_panic_message();

// The hook for every panic: remembers the first one and writes the report
// "thread '{name}' panicked{place}:\n{message}\n" followed by
// "\nbacktrace:\n{frames}\n" (a thread without a name is "unnamed").
void crash_panic_hook(const platform::PanicInfo& info);

// The header's first line for a Unix time in whole seconds:
// "Korvel 0.4.3 ({os} {version} {arch}), unix time {seconds}", without the
// version when the system does not tell it.
std::string crash_header_line(std::int64_t unix_seconds);

// The arguments as the header lists them: ["a", "b c"], each in double
// quotes with backslashes, quotes and control characters escaped.
std::string command_line_list(std::span<const std::string> args);

}  // namespace kr::engine
