#include "engine/process_entry.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/crash_report.h"
#include "engine/engine_thread.h"
#include "platform/console.h"
#include "platform/file_write.h"
#include "platform/heap.h"
#include "platform/quit.h"
#include "platform/running_program.h"
#include "platform/thread.h"
#include "platform/user_dir.h"

namespace kr::engine {

namespace {

// How long the window's game has to answer a quit request (its settings
// saved, its window closed) before the process ends without it.
constexpr std::chrono::seconds kQuitAnswerLimit{5};
constexpr const char* kQuitUnansweredLine =
    "korvel: the game did not answer the quit request within 5 s; ending it\n";

// Tells the process entry's watch that the engine thread's body is over,
// however it ended.
struct EndNotice {
    explicit EndNotice(std::shared_ptr<std::atomic<bool>> flag) : ended(std::move(flag)) {}
    EndNotice(const EndNotice&) = delete;
    EndNotice& operator=(const EndNotice&) = delete;
    ~EndNotice() {
        ended->store(true);
        platform::note_watched_end();
    }
    std::shared_ptr<std::atomic<bool>> ended;
};

// The engine thread is held (a driver that never returns, a lock never
// given back) and cannot save or end: the process ends without it, saying
// why where the player and the log's reader look, with nothing that could
// wait on the held thread or on a full pipe.
[[noreturn]] void end_unanswered_quit(const std::filesystem::path& data_dir) {
    (void)platform::write_error_without_waiting(kQuitUnansweredLine);
    std::FILE* log = data_dir.empty()
                         ? nullptr
                         : platform::open_for_appending(data_dir / "logs" / "console.log");
    if (log != nullptr) {
        std::fputs(kQuitUnansweredLine, log);
        std::fclose(log);
    }
    platform::end_process_now(1);
}

}  // namespace

int run_process(std::span<const std::string> args, const EngineBody& body) {
    // Before any file is opened: a stream the process was started without
    // would otherwise become the first file it opens (console.log), and
    // every line echoed to standard output would land in it as well.
    platform::open_missing_standard_streams();
    // A closed pipe on standard output must reach the console log's own
    // handling instead of ending the process.
    platform::ignore_broken_pipe_signal();
    platform::configure_heap_for_long_runs();
    const std::span<const std::string> options_args = args.empty() ? args : args.subspan(1);
    const bool console_available = platform::attach_console(server_mode(args));
    set_crash_command_line(args);
    install_crash_handler(platform::user_data_dir());

    Result<LaunchOptions, CommandLineStop> parsed =
        parse_launch_options(options_args, default_launch_options());
    if (!parsed) {
        const CommandLineStop& stop = parsed.error();
        if (stop.help) {
            // Asking for help is no error.
            std::fprintf(stderr, "%s\n", stop.text.c_str());
            return 0;
        }
        if (console_available) {
            std::fprintf(stderr, "%s\n", stop.text.c_str());
        } else {
            report_fatal_error(stop.text, true);
        }
        return 2;
    }
    LaunchOptions options = std::move(parsed).value();
    install_crash_handler(options.data_dir);
    const bool show_error_dialog = !options.import_dir && !options.master && !options.dedicated;
    // An import that cannot run is the user's folder or this build, not a
    // crash: it leaves no user folder behind, and the report of an earlier
    // crash stays as it was. A server that cannot start is the operator's
    // setting or folder, which the error line names: a crash report would
    // only hide the crashes among them.
    const bool import_role = options.import_dir && !options.master;
    const bool server_role = options.master || options.dedicated;
    // Only the window's game is watched: a server's save of a large world
    // may rightly take longer, and the import does not take the quit
    // signals.
    const bool window_role = !import_role && !server_role;
    const std::filesystem::path data_dir = options.data_dir;

    const auto ended = std::make_shared<std::atomic<bool>>(false);
    Result<platform::Thread> thread = platform::Thread::start(
        "engine", kEngineThreadStack, [&body, ended, options = std::move(options)]() mutable {
            const EndNotice notice{ended};
            return body(std::move(options));
        });
    if (!thread) {
        report_fatal_error(thread.error(), show_error_dialog);
        return 1;
    }
    if (window_role &&
        !platform::wait_for_end_after_quit([&ended] { return ended->load(); }, kQuitAnswerLimit)) {
        // A game that saved and is only slow to take its window down (a
        // loaded machine) has done what the player asked of it.
        if (platform::quit_answered()) {
            platform::end_process_now(0);
        }
        end_unanswered_quit(data_dir);
    }
    Result<void, platform::ThreadError> outcome = thread->join();
    if (outcome.ok()) {
        return 0;
    }
    const platform::ThreadError& failure = outcome.error();
    if (!failure.panicked && (import_role || server_role)) {
        report_error_line(failure.message);
    } else if (!failure.panicked) {
        report_fatal_error(failure.message, show_error_dialog);
    } else if (const std::optional<std::string> message = first_panic_message()) {
        report_fatal_error("the game crashed: " + *message, show_error_dialog);
    } else {
        report_fatal_error("engine thread panicked", show_error_dialog);
    }
    return 1;
}

}  // namespace kr::engine
