#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "import/import_options.h"
#include "import/import_report.h"
#include "menu/screens/setup.h"
#include "platform/channel.h"
#include "platform/result.h"
#include "platform/thread.h"
#include "platform/user_dir.h"

// An import on a thread of its own ("import") while the engine thread keeps
// drawing: the handle on that thread, the slot through which it reports its
// newest progress, the cancel flag, the import's state beside the setup's
// record (`ImportJob`), the per-frame step that takes in the folder picker's
// answer, relays progress and collects the result, and the import log,
// logs/import.log.
namespace kr::import {

// The import thread's stack: the conversions recurse through the mission
// scripts' syntax trees.
inline constexpr std::size_t kImportStackSize = 64u * 1024u * 1024u;

inline constexpr std::string_view kCancelNotice = "Import cancelled; nothing was changed.";
inline constexpr std::string_view kNoImport = "no import";
inline constexpr std::string_view kImportStoppedUnexpectedly = "the import stopped unexpectedly";

// The newest progress report, written by the import thread and read by the
// engine thread, each under a short lock. Beside it every report that opens
// a step of the command line's progress (`opens_progress_step`), kept until
// taken: a poll every 100 ms would miss a stage shorter than that.
struct ProgressSlot {
    std::mutex mutex;
    std::optional<ImportProgress> progress;
    std::vector<ImportProgress> steps;
    // Bit s set once stage s has opened a step.
    std::uint32_t stages_seen = 0;
};

// Whether `next` opens a step after `previous` (none at first), given the
// stages that opened one before: a stage's first report (a pass mixes the
// stages of its entries, so a stage met again opens none), another
// twentieth of the work, or another mission picture, which takes long enough
// to be worth a line of its own.
bool opens_progress_step(const std::optional<ImportProgress>& previous, const ImportProgress& next,
                         std::uint32_t stages_seen);

using ImportResult = Result<ImportReport, ImportError>;
// What the import thread runs: the whole import for the options.
using ImportBody = std::function<ImportResult(ImportOptions)>;

// Where the import thread leaves its result; `finished` is raised last, also
// when the body ends by a panic.
struct ImportThreadEnd {
    std::atomic<bool> finished = false;
    std::optional<ImportResult> result;
};

// The engine's hold on a running import.
struct ImportHandle {
    std::filesystem::path install;
    std::filesystem::path assets;
    std::shared_ptr<ProgressSlot> slot;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::optional<platform::Thread> thread;
    std::shared_ptr<ImportThreadEnd> end;
};

// What a successful import leaves for the caller.
struct FinishedImport {
    std::filesystem::path assets;
    std::filesystem::path install;
    ImportReport report;
};

// How the setup ends for the engine: the import is done (go on with the new
// data), the player went back without importing (the current data stay),
// or the setup was closed (a running import was cancelled and waited for).
namespace import_outcome {
struct Imported {
    FinishedImport finished;
};
struct KeepCurrentData {};
struct QuitGame {};
}  // namespace import_outcome
using ImportOutcome = std::variant<import_outcome::Imported, import_outcome::KeepCurrentData,
                                   import_outcome::QuitGame>;

// The engine's state of one import: the setup's record, which the pages draw
// from and this side writes between frames, and what only this side holds.
struct ImportJob {
    menu::ImportUiState ui;
    std::filesystem::path assets;
    std::optional<std::filesystem::path> logs_dir;
    // The folder picker's answer: a folder, or nothing when it was closed
    // without one; the channel closes unanswered when no picker program is
    // there.
    std::optional<platform::Receiver<std::optional<std::string>>> picker;
    std::optional<ImportHandle> running;
    std::optional<FinishedImport> finished;
    std::optional<ImportOutcome> outcome;
    // Imports started from the job get `picture_renderer`.
    bool render_pictures = true;

    // What the engine and the tests put in: the mission-picture renderer
    // (none: the game's pictures or the placeholders are written), the
    // import itself (empty: `import_into_assets`), the clock of the log's
    // time stamp (Unix seconds), the stream the log is echoed to, and the
    // environment the install lookup and the folder picker read.
    std::shared_ptr<const PictureRenderer> picture_renderer;
    ImportBody import_body;
    std::function<std::int64_t()> clock;
    std::FILE* echo = stderr;
    platform::EnvLookup env;
};

// The job's environment, or the process's when the job has none.
platform::EnvLookup import_job_env(const ImportJob& job);

// The defaults of `new_import_options` with `renderer` as the mission-picture
// renderer (none leaves it unset).
ImportOptions import_options_for_job(std::filesystem::path install, std::filesystem::path assets,
                                     std::shared_ptr<const PictureRenderer> renderer);

// Starts the "import" thread (64 MiB of stack) running `body` (empty:
// `import_into_assets`) over the options, whose progress callback and cancel
// flag are replaced by the handle's slot and flag. A thread that cannot be
// made gives a fallback thread whose result is "cannot start the import:
// {reason}".
ImportHandle start_import_thread(ImportOptions options, ImportBody body = {});

// A copy of the newest progress report, which stays in the slot.
std::optional<ImportProgress> latest_progress(const ImportHandle& handle);

// The reports that opened a step since the last call, oldest first; they
// leave the slot.
std::vector<ImportProgress> take_progress_steps(const ImportHandle& handle);

// A progress report as the setup shows it.
menu::ImportProgressView progress_view(ImportProgress report);

// Whether the thread has ended (or there is none), so that a join does not
// wait.
bool import_thread_finished(const ImportHandle& handle);

// Waits for the thread: its result, "no import" without a thread, "the
// import stopped unexpectedly ({what it threw})" when the body panicked or
// threw.
ImportResult join_import_thread(ImportHandle& handle);

// The job for importing into `assets`, its setup record starting at
// `folder_text` (or an empty path) and naming `assets` as where the copy
// goes; the log goes to the "logs" folder of the crash-report directory
// `crash_dir`, or of the per-user data directory when there is none.
ImportJob new_import_job(bool reimport, const std::filesystem::path& assets,
                         std::optional<std::string> folder_text,
                         const std::optional<std::filesystem::path>& crash_dir);

// Once a frame, after the setup's action: the folder picker's answer, the
// newest progress, and the result of an import that has ended.
void import_game_data(ImportJob& job);

// The newest progress of the running import into the setup's record.
void relay_import_progress(ImportJob& job);

// Takes the running import out of the job, waits for it and shows its
// result: the cancel notice, the failure with its log, or the report with
// its log and the finished import.
void collect_import(ImportJob& job);

// The failure headline for a failure text of several lines: "The import
// failed: {first}; {second} (and {n} more problems)."
std::string import_failure_headline(const std::vector<std::string>& problems);

// Shows a failure: writes the log (the headline and the details) and sets
// the error, with the pointer to the log when it was written, and the failed
// report.
void report_import_failure(ImportJob& job, const std::filesystem::path& install,
                           const std::string& headline, const std::vector<std::string>& details);

// Echoes the log's lines, "import: {line}", on the job's stream and writes
// it to logs_dir/import.log; that file's path, or none when there is no
// logs_dir. A log that cannot be written gives the text that says so, which
// is echoed too ("warning: {text}").
Result<std::optional<std::filesystem::path>> write_import_log(
    ImportJob& job, const std::filesystem::path& install, bool success,
    const std::vector<std::string>& lines);

// The import log's text: the header line with the time stamp, the from:,
// into: and result: lines, an empty line and the lines, each ended.
std::string import_log_text(const std::filesystem::path& install,
                            const std::filesystem::path& assets, bool success,
                            const std::vector<std::string>& lines, std::int64_t unix_seconds);

// "2024-03-05 07:08 UTC": year, month, day, hour and minute in UTC.
std::string import_time_stamp(std::int64_t unix_seconds);

}  // namespace kr::import
