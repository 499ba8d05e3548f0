#include "engine/process_entry.h"

#include <cstdio>
#include <utility>

#include "engine/crash_report.h"
#include "engine/engine_thread.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/thread.h"
#include "platform/user_dir.h"

namespace kr::engine {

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

    Result<platform::Thread> thread = platform::Thread::start(
        "engine", kEngineThreadStack,
        [&body, options = std::move(options)]() mutable { return body(std::move(options)); });
    if (!thread) {
        report_fatal_error(thread.error(), show_error_dialog);
        return 1;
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
