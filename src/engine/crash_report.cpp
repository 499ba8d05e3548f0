/*
 * Turns panics and fatal errors into records in one log file. The panic hook and the final error
 * report both go through write_crash_report, which picks the path, decides between truncating and
 * appending, and returns the path or an error text. The fatal-error path then feeds that result
 * into the dialog text. The folder, the command line, the first panic and the truncation flag live
 * in one process-wide state behind three mutexes. Folder and command line should be set before the
 * first report, since the header is written only once.
 */
#include "engine/crash_report.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "assets/layout.h"
#include "engine/host/server_information.h"
#include "gameplay/gameplay_data.h"
#include "platform/backtrace.h"
#include "platform/clock.h"
#include "platform/error_dialog.h"
#include "platform/file_write.h"
#include "platform/os_info.h"
#include "platform/thread.h"
#include "shell/user_file_text.h"

namespace kr::engine {

namespace fs = std::filesystem;

namespace {

// dir_mutex guards dir and command_line, and panic_mutex guards first_panic. A report takes
// dir_mutex while it holds write_mutex, so code holding dir_mutex must not start a report or the
// two could deadlock.
struct CrashState {
    std::mutex dir_mutex;
    // Once set it is never cleared: an empty value also tells install_crash_handler that the hook
    // is not in place yet.
    std::optional<fs::path> dir;
    std::vector<std::string> command_line;

    std::mutex panic_mutex;
    std::optional<std::string> first_panic;

    // Held for the whole of one report, so that the report that truncates
    // the file is whole before any other is appended.
    std::mutex write_mutex;
    // Guarded by write_mutex. False means that the next report truncates the file and writes the
    // header.
    bool report_written = false;
};

// Never destroyed: a thread may still panic while the process exits.
CrashState& state() {
    static CrashState* s = new CrashState;
    return *s;
}

std::string system_error_text(const fs::path& path, int code) {
    return assets::path_to_text(path) + ": " + std::strerror(code);
}

}  // namespace

void install_crash_handler(const fs::path& dir) {
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(state().dir_mutex);
        // Tested and set under one lock, so of two threads installing at once only one sees the
        // empty value and the hook cannot be chained to itself.
        first = !state().dir.has_value();
        state().dir = dir;
    }
    if (first) {
        platform::PanicHook previous = platform::set_panic_hook(nullptr);
        platform::set_panic_hook([previous = std::move(previous)](const platform::PanicInfo& info) {
            // The record is written before control passes on, so it exists even if the earlier
            // hook does not return.
            crash_panic_hook(info);
            if (previous) {
                previous(info);
            }
        });
    }
}

void set_crash_command_line(std::span<const std::string> args) {
    std::lock_guard<std::mutex> guard(state().dir_mutex);
    state().command_line.assign(args.begin(), args.end());
}

std::optional<fs::path> crash_report_dir() {
    std::lock_guard<std::mutex> guard(state().dir_mutex);
    return state().dir;
}

fs::path crash_log_path() {
    const std::optional<fs::path> dir = crash_report_dir();
    return (dir ? *dir : assets::user_data_directory()) / "logs" / "crash.log";
}

std::string crash_header_line(std::int64_t unix_seconds) {
    const platform::OsInfo system = platform::os_info();
    std::string names = system.os;
    for (const std::string* part : {&system.version, &system.arch}) {
        // An empty part adds no space either: "Linux", "" and "x86_64" give "Linux x86_64".
        if (!part->empty()) {
            names += " " + *part;
        }
    }
    return std::string(shell::kProductName) + " " + std::string(kServerInfoVersion) + " (" + names +
           "), unix time " + std::to_string(unix_seconds);
}

std::string command_line_list(std::span<const std::string> args) {
    std::string out = "[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += gameplay::debug_quoted(args[i]);
    }
    return out + "]";
}

Result<fs::path> write_crash_report(std::string_view text) {
    const fs::path path = crash_log_path();
    std::error_code ec;
    // The error_code form reports failure without throwing, and folders that already exist are no
    // error.
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        // Named by the file the user would look for, whichever folder on
        // the way could not be made.
        return err(assets::path_to_text(path) + ": " + ec.message());
    }
    CrashState& s = state();
    std::lock_guard<std::mutex> guard(s.write_mutex);
    // Read and set under write_mutex, so two threads reporting at once cannot both truncate the
    // file.
    const bool earlier = s.report_written;
    s.report_written = true;
    std::FILE* file =
        earlier ? platform::open_for_appending(path) : platform::open_for_writing(path);
    if (file == nullptr) {
        return err(system_error_text(path, errno));
    }
    std::string out;
    if (!earlier) {
        std::vector<std::string> args;
        {
            std::lock_guard<std::mutex> dir_guard(s.dir_mutex);
            // Copied so that dir_mutex is free again before the header is formatted.
            args = s.command_line;
        }
        out += crash_header_line(platform::unix_time_seconds()) + "\n";
        out += "command line: " + command_line_list(args) + "\n\n";
    }
    out += text;
    out += '\n';
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Saved at once because fclose may change errno. Output is buffered, so a full disk may show
    // only when fclose flushes; in that case errno is read after the close instead.
    const int write_errno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        return err(system_error_text(path, written ? errno : write_errno));
    }
    return path;
}

// The process entry writes this once the engine thread has ended, or could
// not start: the host and its console log are gone by then, and a panic may
// have left them unusable, so the line goes to standard error itself.
void report_error_line(std::string_view text) {
    // The view need not end in a zero byte, so its length is passed as the precision.
    std::fprintf(stderr, "error: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

std::string fatal_error_dialog_text(std::string_view text, const Result<fs::path>& report) {
    std::string out = std::string(shell::kProductName) + " stopped because of an error:\n\n" +
                      std::string(text) + "\n\n";
    if (report.ok()) {
        out += "The details are in " + assets::path_to_text(*report) +
               " (the game's log is console.log in the same folder).";
    } else {
        // The error already has the form "path: reason", so it completes the sentence as it
        // stands.
        out += "(The report could not be written to " + report.error() + ".)";
    }
    return out;
}

// The standard error line comes first and depends on neither the file nor the dialog. The dialog
// comes last because it blocks and its text needs the outcome of the write.
void report_fatal_error(std::string_view text, bool show_dialog) {
    report_error_line(text);
    const Result<fs::path> report = write_crash_report("error: " + std::string(text));
    if (show_dialog) {
        (void)platform::show_error_dialog(shell::kProductName,
                                          fatal_error_dialog_text(text, report));
    }
}

std::optional<std::string> first_panic_message() {
    std::lock_guard<std::mutex> guard(state().panic_mutex);
    return state().first_panic;
}

void crash_panic_hook(const platform::PanicInfo& info) {
    const std::string message = info.message.empty() ? "(no message)" : info.message;
    const std::string location =
        info.file.empty() ? std::string() : " at " + info.file + ":" + std::to_string(info.line);
    const std::string thread = platform::current_thread_name().value_or("unnamed");
    {
        std::lock_guard<std::mutex> guard(state().panic_mutex);
        // Later panics still get their own record, but the first is kept as the likeliest cause of
        // those after it. The lock ends before the slow backtrace and file write.
        if (!state().first_panic) {
            state().first_panic = message + location;
        }
    }
    const std::string report = "thread '" + thread + "' panicked" + location + ":\n" + message +
                               "\n" + "\nbacktrace:\n" + platform::capture_backtrace() + "\n";
    (void)write_crash_report(report);
}

}  // namespace kr::engine
