/*
 * Turns the setup's actions, the command line and a program update into changes of one ImportJob.
 * An import first has to pass checks of its target, the folder text and the install's files; then
 * the import thread's handle goes into `job.running`, and how it ended is read back from `job.ui`,
 * `job.finished` and `job.outcome`. The command line takes the same path as the setup: it sends
 * Import, polls until collect_import has cleared the handle, then sends Continue to turn the
 * finished import into an outcome. The folder picker has a detached thread of its own, which
 * answers through a channel whose receiver is kept in `job.picker`.
 */
#include "import/import_entry.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "assets/layout.h"
#include "import/explorer.h"
#include "import/import_driver.h"
#include "import/install_lookup.h"
#include "import/mapping.h"
#include "platform/folder_dialog.h"
#include "platform/overload.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "platform/version.h"
#include "ron/reader.h"

namespace kr::import {

namespace fs = std::filesystem;

namespace {

using PickerSender = platform::Sender<std::optional<std::string>>;

// The error_code form of is_directory makes a path that cannot be examined count as no folder
// instead of throwing. The text is taken as it stands, so callers trim it first.
bool names_folder(std::string_view text) {
    std::error_code ec;
    return !text.empty() && fs::is_directory(assets::text_to_path(text), ec);
}

// A folder picker's command line: zenity's, else kdialog's, the first in
// PATH; none when neither is there. Each opens in `from` when given (zenity
// inside the folder thanks to the trailing separator).
std::optional<std::pair<fs::path, std::vector<std::string>>> folder_dialog(
    const std::optional<std::string>& from, const platform::EnvLookup& env) {
    const std::string search = env("PATH").value_or(std::string());
    const std::string title(kFolderDialogTitle);
    if (std::optional<fs::path> zenity = platform::find_program(kZenityProgram, search)) {
        std::vector<std::string> args{"--file-selection", "--directory", "--title=" + title};
        if (from) {
            // "/home/a" becomes "--filename=/home/a/", while a folder that already ends in a
            // slash, such as "/", gets no second one.
            args.push_back("--filename=" + *from + (from->ends_with('/') ? "" : "/"));
        }
        return std::pair{std::move(*zenity), std::move(args)};
    }
    if (std::optional<fs::path> kdialog = platform::find_program(kKdialogProgram, search)) {
        std::vector<std::string> args{"--title", title, "--getexistingdirectory"};
        if (from) {
            args.push_back(*from);
        }
        return std::pair{std::move(*kdialog), std::move(args)};
    }
    return std::nullopt;
}

// The picker's thread: sends the folder chosen, or nothing when the dialog
// was closed without one or could not open; sends no answer at all when
// there is no picker program.
void run_folder_picker(const std::string& start, const platform::EnvLookup& env,
                       PickerSender sender) {
    // Text that names no existing folder is not handed to the dialog; the home directory takes its
    // place.
    std::optional<std::string> from = names_folder(start) ? std::optional(start) : env("HOME");
    // An empty HOME counts as an unset one. Passed on, it would reach zenity as "--filename=/" and
    // open the root.
    if (from && from->empty()) {
        from.reset();
    }
    // This function is no template, so the code on both sides of this constant has to compile on
    // every platform, even where it cannot be reached.
    if constexpr (platform::kHasSystemFolderDialog) {
        std::optional<fs::path> picked = platform::choose_folder(
            kFolderDialogTitle, from ? std::optional(assets::text_to_path(*from)) : std::nullopt);
        // A setup that is gone no longer wants the answer.
        (void)sender.send(picked ? std::optional(assets::path_to_text(*picked)) : std::nullopt);
        return;
    }
    const auto dialog = folder_dialog(from, env);
    // Returning here destroys `sender` with nothing sent. take_picker_answer reads the closed
    // channel as "no picker program" and turns the dialog off, so this case must not send an empty
    // answer, which means a closed dialog.
    if (!dialog) {
        return;
    }
    std::optional<std::string> chosen = platform::run_program_output(dialog->first, dialog->second);
    // The chosen path comes as program output, so "/games/x\n" has to become "/games/x" before it
    // can be used as a path.
    while (chosen && !chosen->empty() && (chosen->back() == '\n' || chosen->back() == '\r')) {
        chosen->pop_back();
    }
    // Empty output means that no folder was chosen. Sent as text, it would replace the typed path
    // with nothing.
    if (chosen && chosen->empty()) {
        chosen.reset();
    }
    // A setup that is gone no longer wants the answer.
    (void)sender.send(std::move(chosen));
}

// Returns while the dialog is still open; take_picker_answer collects the folder later. The flag
// and the receiver are set after the thread has started, because a set `choosing_folder` blocks
// further Browse actions until an answer arrives.
void browse(ImportJob& job) {
    auto [sender, receiver] = platform::channel<std::optional<std::string>>();
    std::string start(ron::trim_white_space(job.ui.path));
    Result<platform::Thread> picker =
        platform::Thread::start("picker", 0,
                                [start = std::move(start), env = import_job_env(job),
                                 sender = std::move(sender)]() mutable -> Status {
                                    run_folder_picker(start, env, std::move(sender));
                                    return {};
                                });
    // A picker thread that cannot start opens nothing: Browse can be tried
    // again.
    if (!picker) {
        return;
    }
    picker->detach();
    job.picker.emplace(std::move(receiver));
    job.ui.choosing_folder = true;
}

// Expects that no import is running, which handle_import_action checks. Every early return leaves
// `job.running` empty and `job.ui.error` set; run_cli_import depends on both to end at once with a
// text.
void start(ImportJob& job, const std::string& text) {
    job.ui.note.reset();
    job.ui.report.reset();
    if (Status target = check_game_data_target(job.assets); !target) {
        job.ui.error = std::move(target).error();
        return;
    }
    Result<fs::path> found = find_install(text, import_job_env(job));
    if (!found) {
        job.ui.error = std::move(found).error();
        return;
    }
    const fs::path install = std::move(found).value();
    // From here the page shows the folder that find_install settled on, also when one of the next
    // checks fails.
    job.ui.path = assets::path_to_text(install);
    // A folder the user may not read hides the files in it: they are not
    // called missing, and reinstalling would not help.
    const std::vector<std::string> unreadable = unreadable_game_files(install, builtin_mapping());
    // Returns before the search for missing files, so an install with both kinds of problem is
    // reported for the unreadable ones alone.
    if (!unreadable.empty()) {
        std::vector<std::string> details{"Cannot be read (" + std::to_string(unreadable.size()) +
                                         "):"};
        for (const std::string& problem : unreadable) {
            details.push_back("  " + problem);
        }
        report_import_failure(job, install, unreadable_install_message(install, unreadable),
                              details);
        return;
    }
    const std::vector<std::string> missing = missing_game_files(install, builtin_mapping());
    if (!missing.empty()) {
        std::vector<std::string> details{"Missing from the install (" +
                                         std::to_string(missing.size()) + "):"};
        for (const std::string& path : missing) {
            details.push_back("  " + path);
        }
        report_import_failure(job, install, incomplete_install_message(install, missing), details);
        return;
    }
    job.ui.error.reset();
    // The first view is made by hand because the progress slot is empty until the thread's first
    // report, and relay_import_progress changes nothing until then. run_cli_import prints this
    // view as its first line.
    menu::ImportProgressView& progress = job.ui.progress.emplace();
    progress.stage = std::string(import_stage_name(kStagePreparing));
    job.ui.cancelling = false;
    job.running = start_import_thread(
        import_options_for_job(install, job.assets,
                               job.render_pictures ? job.picture_renderer : nullptr),
        job.import_body);
}

// Waits on the calling thread until the import has ended. The flag must be raised before the join,
// or the wait would last for the rest of the import.
void quit(ImportJob& job) {
    if (job.running) {
        ImportHandle handle = std::move(*job.running);
        job.running.reset();
        handle.cancel->store(true);
        // The import stops at its next file and leaves the asset directory
        // as it was; what it returns no longer matters.
        (void)join_import_thread(handle);
        job.ui.progress.reset();
        job.ui.cancelling = false;
    }
    job.outcome = import_outcome::QuitGame{};
}

}  // namespace

// There is no catch-all among the handlers, so a new action type does not compile until it gets
// one here. `running` is the state before the action, and each handler tests it before it changes
// `job.running`.
void handle_import_action(ImportJob& job, const menu::SetupAction& action) {
    namespace act = menu::setup_action;
    const bool running = job.running.has_value();
    std::visit(Overload{
                   [&](const act::Browse&) {
                       if (!job.ui.choosing_folder && !running) {
                           browse(job);
                       }
                   },
                   [&](const act::Import& a) {
                       if (!running) {
                           start(job, a.text);
                       }
                   },
                   [&](const act::Cancel&) {
                       // Cancelling is a request: the handle stays in place until the thread has
                       // ended and collect_import takes it, which also clears `cancelling`.
                       if (running) {
                           job.running->cancel->store(true);
                           job.ui.cancelling = true;
                       }
                   },
                   [&](const act::Back&) {
                       if (!running && job.ui.reimport) {
                           job.outcome = import_outcome::KeepCurrentData{};
                       }
                   },
                   [&](const act::Quit&) { quit(job); },
                   [&](const act::OpenLogFolder&) {
                       if (!job.logs_dir) {
                           return;
                       }
                       if (Status opened = open_in_explorer(*job.logs_dir); !opened) {
                           std::FILE* out = job.echo != nullptr ? job.echo : stderr;
                           std::fputs(("import: " + opened.error() + "\n").c_str(), out);
                           std::fflush(out);
                       }
                   },
                   [&](const act::Continue&) {
                       // A failed import also has a report to dismiss, but only a finished one
                       // gives an outcome. `finished` is reset after the move so that a second
                       // Continue cannot hand out the emptied value.
                       job.ui.report.reset();
                       if (job.finished) {
                           job.outcome = import_outcome::Imported{std::move(*job.finished)};
                           job.finished.reset();
                       }
                   },
               },
               action);
}

namespace {

// A mission picture takes long enough to be a step of its own: its line
// names it.
void show_progress(ImportJob& job, ShownProgress& shown, const menu::ImportProgressView& progress) {
    const std::string& stage = progress.stage;
    const std::uint64_t index = progress.done;
    // A total of 0 counts as 1, which keeps the divisions below defined. With index 57 of 200 the
    // bucket is 57 * 20 / 200 = 5 and the percentage 28.
    const std::uint64_t t = std::max<std::uint64_t>(progress.total, 1);
    const std::uint64_t bucket = index * 20 / t;
    const bool picture = stage == import_stage_name(kStagePictures);
    // File names of other stages are left out of the comparison, or every single file would print
    // a line.
    const std::string& file = picture ? progress.current_file : std::string();
    if (stage == shown.stage && bucket == shown.bucket && file == shown.file) {
        return;
    }
    // Room for the largest 64-bit number: 20 digits, five other characters and the end mark make
    // 26.
    std::array<char, 32> percent{};
    std::snprintf(percent.data(), percent.size(), "  %3llu%%  ",
                  static_cast<unsigned long long>(index * 100 / t));
    std::FILE* out = job.echo != nullptr ? job.echo : stderr;
    std::fputs((percent.data() + stage + (file.empty() ? "" : ": " + file) + "\n").c_str(), out);
    std::fflush(out);
    shown.stage = stage;
    shown.bucket = bucket;
    shown.file = file;
}

}  // namespace

Result<ImportReport> run_cli_import(ImportJob& job, const std::string& text, ShownProgress& shown) {
    handle_import_action(job, menu::setup_action::Import{text});
    if (job.running && job.ui.progress) {
        show_progress(job, shown, *job.ui.progress);
    }
    // Skipped when the checks refused the import. Otherwise collect_import ends the loop by
    // clearing `job.running`.
    while (job.running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The end is read before the progress, so that the thread's last
        // report is shown before the result is collected and the stage
        // cleared.
        const bool ended = import_thread_finished(*job.running);
        // These are the steps recorded since the last poll, so a stage that began and ended within
        // one wait still gets its line. The latest report alone would miss it.
        for (ImportProgress& step : take_progress_steps(*job.running)) {
            show_progress(job, shown, progress_view(std::move(step)));
        }
        relay_import_progress(job);
        if (ended) {
            collect_import(job);
        }
    }
    if (job.finished) {
        handle_import_action(job, menu::setup_action::Continue{});
    }
    if (job.outcome) {
        if (auto* done = std::get_if<import_outcome::Imported>(&*job.outcome)) {
            return std::move(done->finished.report);
        }
    }
    // A failure leaves `error`; a cancelled import leaves just `note`, since start cleared the
    // error before the thread began.
    if (job.ui.error) {
        return err(*job.ui.error);
    }
    if (job.ui.note) {
        return err(*job.ui.note);
    }
    return err(std::string(kImportDidNotRun));
}

void offer_reimport_after_update(ImportJob& job) {
    const std::string source(ron::trim_white_space(job.ui.path));
    // A recorded folder that is gone is not tried at all, so the page opens with the note below
    // and no new error.
    if (names_folder(source)) {
        handle_import_action(job, menu::setup_action::Import{source});
    }
    const std::string version(platform::kVersion);
    // Set after the action because start clears the note. The wording follows `job.running`, so an
    // install that failed the checks gets the request to import again.
    job.ui.note =
        job.running
            ? "Updated to " + version + ": refreshing the game data from your Varnath folder."
            : "Updated to " + version +
                  ": import the game data again from your Varnath folder (Back keeps the "
                  "current data).";
}

}  // namespace kr::import
