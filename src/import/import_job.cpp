/*
 * Runs an import on its own thread and brings its progress and result back to the engine thread.
 * The two sides share three objects through the handle: the progress slot behind a mutex, the
 * cancel flag, and the end record, whose `finished` is raised once the body is over.
 * import_game_data is the poll: it takes the folder picker's answer, relays the newest progress
 * and, after the thread has ended, lets collect_import join it and turn the result into a report,
 * an error or a note. Successes and failures also pass through write_import_log, while a cancelled
 * import leaves no log.
 */
#include "import/import_job.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "assets/layout.h"
#include "import/import_driver.h"
#include "import/install_lookup.h"
#include "platform/clock.h"
#include "platform/file_write.h"
#include "platform/panic.h"
#include "platform/version.h"

namespace kr::import {

namespace fs = std::filesystem;

ImportOptions import_options_for_job(fs::path install, fs::path assets,
                                     std::shared_ptr<const PictureRenderer> renderer) {
    ImportOptions options = new_import_options(std::move(install), std::move(assets));
    options.render_picture = std::move(renderer);
    return options;
}

namespace {

// The body of the import thread; `finished` goes up however the body ends,
// so that import_game_data collects a panic too.
platform::Thread::Body import_thread_body(ImportOptions options, ImportBody body,
                                          std::shared_ptr<ImportThreadEnd> end) {
    // The body moves its captures out and so can run just once. It shares ownership of `end`,
    // which therefore stays valid even if the handle is dropped first.
    return [options = std::move(options), body = std::move(body),
            end = std::move(end)]() mutable -> Status {
        // Declared before the result is made, so its destructor runs after the result is stored,
        // and also while an exception unwinds, when `result` stays empty. The release store pairs
        // with the acquire load in import_thread_finished: whoever sees true also sees the result.
        struct RaiseFinished {
            ImportThreadEnd& end;
            ~RaiseFinished() { end.finished.store(true, std::memory_order_release); }
        } raise{*end};
        // An empty `body` means the real import; a given one runs in its place with the same
        // options.
        end->result.emplace(body ? body(std::move(options))
                                 : import_into_assets(std::move(options)));
        return {};
    };
}

}  // namespace

// The handle returned has a thread that can be joined, even when the import could not start: the
// failure then arrives as the result of a small second thread, so callers need no separate path
// for it. If that thread cannot start either, the program panics.
ImportHandle start_import_thread(ImportOptions options, ImportBody body) {
    ImportHandle handle;
    handle.slot = std::make_shared<ProgressSlot>();
    handle.cancel = std::make_shared<std::atomic<bool>>(false);
    handle.end = std::make_shared<ImportThreadEnd>();
    options.progress = std::make_shared<const ProgressCallback>(
        [slot = handle.slot](const ImportProgress& report) {
            const std::lock_guard<std::mutex> lock(slot->mutex);
            // The comparison needs the previous report, so it must come before `progress` is
            // overwritten below. `progress` holds the newest report, `steps` those that deserve a
            // line of their own.
            if (opens_progress_step(slot->progress, report, slot->stages_seen)) {
                slot->steps.push_back(report);
                // Stage 3 sets bit 3, the value 8. The remainder keeps the shift within the 32
                // bits of the mask; stages 32 apart would share a bit.
                slot->stages_seen |= 1u << (report.stage % 32);
            }
            slot->progress = report;
        });
    options.cancel = handle.cancel;
    // Both paths are copied here because `options` is moved into the thread's body below.
    handle.install = options.install;
    handle.assets = options.assets;
    Result<platform::Thread> started = platform::Thread::start(
        "import", kImportStackSize,
        import_thread_body(std::move(options), std::move(body), handle.end));
    if (!started) {
        // The screen shows this like any failed import.
        const std::string reason = std::move(started).error();
        started = platform::Thread::start("", 0, [end = handle.end, reason]() -> Status {
            end->result.emplace(err(ImportFailed{"cannot start the import: " + reason}));
            // This body has no RaiseFinished, so it raises the flag itself, after the result is in
            // place. Without it the poll would never collect the failure.
            end->finished.store(true, std::memory_order_release);
            return {};
        });
        if (!started) {
            platform::panic("cannot start the import: " + reason +
                            "; nor a thread to say so: " + started.error());
        }
    }
    handle.thread = std::move(started).value();
    return handle;
}

std::optional<ImportProgress> latest_progress(const ImportHandle& handle) {
    if (!handle.slot) {
        return std::nullopt;
    }
    const std::lock_guard<std::mutex> lock(handle.slot->mutex);
    return handle.slot->progress;
}

// Taking the list and leaving an empty one happen under a single lock, so each step is handed out
// once and none recorded meanwhile is lost.
std::vector<ImportProgress> take_progress_steps(const ImportHandle& handle) {
    if (!handle.slot) {
        return {};
    }
    const std::lock_guard<std::mutex> lock(handle.slot->mutex);
    return std::exchange(handle.slot->steps, {});
}

// Decides whether a report is worth keeping: the first one, the first of a stage, a new picture,
// or a new twentieth of the work. With a total of 200, going from index 9 to 10 opens a step (0 to
// 1), and going from 10 to 19 does not (1 and 1).
bool opens_progress_step(const std::optional<ImportProgress>& previous, const ImportProgress& next,
                         std::uint32_t stages_seen) {
    if (!previous || (stages_seen & (1u << (next.stage % 32))) == 0) {
        return true;
    }
    // Pictures go by file name instead of by count, since several of them can fall into the same
    // twentieth.
    if (next.stage == kStagePictures) {
        return previous->stage != next.stage || previous->file != next.file;
    }
    const auto twentieth = [](const ImportProgress& r) {
        return r.index * 20 / std::max<std::uint64_t>(r.total, 1);
    };
    return twentieth(*previous) != twentieth(next);
}

// A handle without a thread counts as finished, so a poll goes on to collect it and gets the error
// of join_import_thread instead of waiting without end.
bool import_thread_finished(const ImportHandle& handle) {
    return !handle.thread || !handle.end || handle.end->finished.load(std::memory_order_acquire);
}

// Blocks until the thread has ended. The result is moved out and the thread reset, so a second
// call on the same handle gives the kNoImport failure.
ImportResult join_import_thread(ImportHandle& handle) {
    if (!handle.thread || !handle.thread->joinable()) {
        return err(ImportFailed{std::string(kNoImport)});
    }
    Result<void, platform::ThreadError> joined = handle.thread->join();
    handle.thread.reset();
    if (!joined) {
        // What the body threw tells the player (and a bug report) where it
        // stopped: a GPU that refused, a file system error.
        return err(ImportFailed{std::string(kImportStoppedUnexpectedly) + " (" +
                                joined.error().message + ")"});
    }
    // Reached when the body returned without an exception but left no result.
    if (!handle.end || !handle.end->result) {
        return err(ImportFailed{std::string(kImportStoppedUnexpectedly)});
    }
    return std::move(*handle.end->result);
}

platform::EnvLookup import_job_env(const ImportJob& job) {
    return job.env ? job.env : platform::EnvLookup(platform::process_env);
}

ImportJob new_import_job(bool reimport, const fs::path& assets,
                         std::optional<std::string> folder_text,
                         const std::optional<fs::path>& crash_dir) {
    ImportJob job;
    job.ui = menu::new_import_ui_state(reimport);
    job.ui.path = std::move(folder_text).value_or(std::string());
    job.ui.data_location = assets::path_to_text(assets);
    job.assets = assets;
    // The folder is merely named here; write_import_log creates it when there is a log to save.
    job.logs_dir = (crash_dir ? *crash_dir : assets::user_data_directory()) / "logs";
    job.clock = platform::unix_time_seconds;
    job.env = platform::process_env;
    return job;
}

namespace {

// Tells four cases apart: no answer yet changes nothing, a closed channel means there is no picker
// program, an empty answer means the dialog was closed, and a folder replaces the path.
void take_picker_answer(ImportJob& job) {
    if (!job.picker) {
        return;
    }
    Result<std::optional<std::string>, platform::RecvError> answer = job.picker->try_recv();
    if (!answer && answer.error() == platform::RecvError::empty) {
        return;
    }
    // The channel carries one answer, so the receiver goes as soon as that answer or the channel's
    // end is seen. Clearing the flag lets Browse run again.
    job.picker.reset();
    job.ui.choosing_folder = false;
    if (!answer) {
        // The thread ended without a word: there is no picker to run here,
        // and the page says to type the path instead.
        job.ui.folder_dialog_available = false;
        return;
    }
    // Closing the dialog without a choice keeps the typed path and any error already shown.
    if (!answer.value()) {
        return;
    }
    job.ui.error.reset();
    job.ui.path = std::move(*answer.value());
    // A found install changes nothing else: the import starts only on Import.
    if (Result<fs::path> found = find_install(job.ui.path, import_job_env(job)); !found) {
        job.ui.error = std::move(found).error();
    }
}

// Gives at least one line, even for empty text. "a\r\nb" gives "a" and "b"; text that ends with a
// line end gives an empty last line, which write_import_log drops.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

}  // namespace

void relay_import_progress(ImportJob& job) {
    if (!job.running) {
        return;
    }
    std::optional<ImportProgress> report = latest_progress(*job.running);
    if (!report) {
        return;
    }
    job.ui.progress = progress_view(std::move(*report));
}

menu::ImportProgressView progress_view(ImportProgress report) {
    menu::ImportProgressView view;
    view.stage = std::string(import_stage_name(report.stage));
    view.current_file = std::move(report.file);
    view.total = report.total;
    // The last stage is the whole work done, whatever the count said.
    view.done = report.stage == kStageFinishing ? report.total : report.index;
    return view;
}

// Names two problems at most and counts the rest: a, b, c and d give "The import failed: a; b (and
// 2 more problems)."
std::string import_failure_headline(const std::vector<std::string>& problems) {
    std::string joined = problems.empty() ? std::string() : problems[0];
    if (problems.size() > 1) {
        joined += "; " + problems[1];
    }
    if (problems.size() > 2) {
        joined += " (and " + std::to_string(problems.size() - 2) + " more problems)";
    }
    return "The import failed: " + joined + ".";
}

// Joins the thread, so a call before import_thread_finished gives true would block. The job stops
// counting as running before the result is looked at, whichever way the import ended.
void collect_import(ImportJob& job) {
    if (!job.running) {
        return;
    }
    ImportHandle handle = std::move(*job.running);
    job.running.reset();
    job.ui.progress.reset();
    job.ui.cancelling = false;
    ImportResult result = join_import_thread(handle);
    if (result) {
        const std::vector<std::string> lines = import_report_text(*result);
        const Result<std::optional<fs::path>> log =
            write_import_log(job, handle.install, true, lines);
        menu::ImportReportView view;
        // The first line of the report text serves as the summary, so import_report_text has to
        // give at least one line.
        view.summary = lines.front();
        view.lines.assign(lines.begin() + 1, lines.end());
        // A log that could not be saved does not undo a good import; it becomes one more line of
        // the report.
        if (!log) {
            view.lines.push_back("Warning: " + log.error());
        }
        view.log_path = log && *log ? assets::path_to_text(**log) : std::string();
        view.succeeded = true;
        job.ui.report = std::move(view);
        // The report is moved last, after its lines were made from it above.
        job.finished = FinishedImport{job.assets, handle.install, std::move(result).value()};
        return;
    }
    ImportError error = std::move(result).error();
    // Cancelling was asked for, so it gets a note on the page, with no error, report or log.
    if (std::holds_alternative<ImportCancelled>(error)) {
        job.ui.note = std::string(kCancelNotice);
        return;
    }
    // The failure text holds one problem per line. split_lines gives at least one, so the count
    // and the headline have something to name even for an empty text.
    const std::vector<std::string> problems = split_lines(std::get<ImportFailed>(error).text);
    std::vector<std::string> details{"Problems (" + std::to_string(problems.size()) + "):"};
    for (const std::string& problem : problems) {
        details.push_back("  " + problem);
    }
    report_import_failure(job, handle.install, import_failure_headline(problems), details);
}

// Meant to be called again and again: it joins the thread only after `finished` was raised, so it
// does not wait for an import still at work.
void import_game_data(ImportJob& job) {
    take_picker_answer(job);
    // Whether the thread had ended is read before the progress, so that the
    // progress shown before the result is the thread's last.
    const bool ended = job.running && import_thread_finished(*job.running);
    relay_import_progress(job);
    if (ended) {
        collect_import(job);
    }
}

// Serves installs refused before a thread starts as well as imports that failed. The headline goes
// to the error, the report and the log; the details go to the last two.
void report_import_failure(ImportJob& job, const fs::path& install, const std::string& headline,
                           const std::vector<std::string>& details) {
    std::vector<std::string> lines{headline};
    lines.insert(lines.end(), details.begin(), details.end());
    const Result<std::optional<fs::path>> log = write_import_log(job, install, false, lines);
    // Both tests are needed: a job without a log folder gives a success that holds no path, and
    // only a real path may be named in the error.
    const bool saved = log && *log;
    const std::string log_text = saved ? assets::path_to_text(**log) : std::string();
    job.ui.error = saved ? headline + " The full report is in " + log_text + "." : headline;
    job.ui.report = menu::ImportReportView{headline, details, log_text, false};
}

// Three results: the path of the saved log, no path when the job has no log folder, or an error
// when saving failed. The echo comes first, so the stream gets the whole text in all three cases.
Result<std::optional<fs::path>> write_import_log(ImportJob& job, const fs::path& install,
                                                 bool success,
                                                 const std::vector<std::string>& lines) {
    const std::int64_t now = job.clock ? job.clock() : platform::unix_time_seconds();
    const std::string text = import_log_text(install, job.assets, success, lines, now);
    if (job.echo != nullptr) {
        std::vector<std::string> echoed = split_lines(text);
        // The text ends with a line end: nothing follows the last one.
        echoed.pop_back();
        for (const std::string& line : echoed) {
            std::fputs(("import: " + line + "\n").c_str(), job.echo);
        }
        std::fflush(job.echo);
    }
    if (!job.logs_dir) {
        return std::optional<fs::path>();
    }
    // The user reads where the report is; a report that is not there is
    // said so, never pointed to.
    const auto not_saved = [&](const std::string& why) -> Result<std::optional<fs::path>> {
        std::string problem = "the import's report was not saved: " + why;
        if (job.echo != nullptr) {
            std::fputs(("warning: " + problem + "\n").c_str(), job.echo);
            std::fflush(job.echo);
        }
        return err(std::move(problem));
    };
    std::error_code ec;
    fs::create_directories(*job.logs_dir, ec);
    if (ec) {
        return not_saved(assets::path_to_text(*job.logs_dir) + ": " + ec.message());
    }
    // The name is fixed, so each import that is logged replaces the log of the one before.
    const fs::path log = *job.logs_dir / "import.log";
    if (Status written = platform::replace_file_atomically(log, text); !written) {
        return not_saved(written.error());
    }
    return std::optional<fs::path>(log);
}

std::string import_time_stamp(std::int64_t unix_seconds) {
    return platform::utc_text(unix_seconds, false);
}

// The text ends with a line end whatever `lines` holds; write_import_log relies on that when it
// drops the last piece of the split text.
std::string import_log_text(const fs::path& install, const fs::path& assets, bool success,
                            const std::vector<std::string>& lines, std::int64_t unix_seconds) {
    std::string text = std::string(platform::kProductName) + " import of the Varnath game data, " +
                       import_time_stamp(unix_seconds) + "\n";
    text += "from: " + assets::path_to_text(install) + "\ninto: " + assets::path_to_text(assets) +
            "\nresult: " + (success ? "imported" : "failed") + "\n\n";
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

}  // namespace kr::import
