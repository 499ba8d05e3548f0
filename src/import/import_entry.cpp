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
#include "import/install_lookup.h"
#include "import/mapping.h"
#include "platform/overload.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "platform/version.h"
#include "ron/reader.h"

namespace kr::import {

namespace fs = std::filesystem;

namespace {

using PickerSender = platform::Sender<std::optional<std::string>>;

bool names_folder(std::string_view text) {
    std::error_code ec;
    return !text.empty() && fs::is_directory(assets::text_to_path(text), ec);
}

// The folder dialog: the folder chosen, or none when it was cancelled,
// could not open or is not installed.
std::optional<std::string> pick_folder(const std::string& start, const platform::EnvLookup& env) {
    const std::optional<fs::path> program =
        platform::find_program(kFolderDialogProgram, env("PATH").value_or(std::string()));
    if (!program) {
        return std::nullopt;
    }
    std::vector<std::string> args{"--file-selection", "--directory",
                                  "--title=" + std::string(kFolderDialogTitle)};
    std::optional<std::string> from = names_folder(start) ? std::optional(start) : env("HOME");
    if (from && !from->empty()) {
        // The trailing separator makes the dialog open inside the folder.
        args.push_back("--filename=" + *from + (from->ends_with('/') ? "" : "/"));
    }
    std::optional<std::string> chosen = platform::run_program_output(*program, args);
    if (!chosen) {
        return std::nullopt;
    }
    while (!chosen->empty() && (chosen->back() == '\n' || chosen->back() == '\r')) {
        chosen->pop_back();
    }
    if (chosen->empty()) {
        return std::nullopt;
    }
    return chosen;
}

void browse(ImportJob& job) {
    auto [sender, receiver] = platform::channel<std::optional<std::string>>();
    std::string start(ron::trim_white_space(job.folder_text));
    Result<platform::Thread> picker =
        platform::Thread::start("picker", 0,
                                [start = std::move(start), env = import_job_env(job),
                                 sender = std::move(sender)]() mutable -> Status {
                                    // A screen that is gone no longer wants the answer.
                                    (void)sender.send(pick_folder(start, env));
                                    return {};
                                });
    // A picker that cannot start is a cancelled one: the sender went with
    // the body, and the poll sees the channel closed.
    if (picker) {
        picker->detach();
    }
    job.picker.emplace(std::move(receiver));
    job.picker_open = true;
}

void start(ImportJob& job, const std::string& text) {
    job.status_text.reset();
    job.result.reset();
    Result<fs::path> found = find_install(text, import_job_env(job));
    if (!found) {
        job.error_text = std::move(found).error();
        return;
    }
    const fs::path install = std::move(found).value();
    job.folder_text = assets::path_to_text(install);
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
    job.error_text.reset();
    job.stage_text = std::string(import_stage_name(kStagePreparing));
    job.current_file.clear();
    job.progress_index = 0;
    job.progress_total = 0;
    job.cancelling = false;
    job.running = start_import_thread(
        import_options_for_job(install, job.assets,
                               job.render_pictures ? job.picture_renderer : nullptr),
        job.import_body);
}

void close(ImportJob& job) {
    if (job.running) {
        ImportHandle handle = std::move(*job.running);
        job.running.reset();
        handle.cancel->store(true);
        // The import stops at its next file and leaves the asset directory
        // as it was; what it returns no longer matters.
        (void)join_import_thread(handle);
    }
    job.outcome = import_outcome::Closed{};
}

}  // namespace

void handle_import_action(ImportJob& job, const ImportAction& action) {
    const bool running = job.running.has_value();
    std::visit(Overload{
                   [&](const import_action::Browse&) {
                       if (!job.picker_open && !running) {
                           browse(job);
                       }
                   },
                   [&](const import_action::Start& s) {
                       if (!running) {
                           start(job, s.text);
                       }
                   },
                   [&](const import_action::Cancel&) {
                       if (running) {
                           job.running->cancel->store(true);
                           job.cancelling = true;
                       }
                   },
                   [&](const import_action::Back&) {
                       if (!running && job.reimport) {
                           job.outcome = import_outcome::Back{};
                       }
                   },
                   [&](const import_action::Close&) { close(job); },
                   [&](const import_action::OpenLogs&) {
                       if (!job.logs_dir) {
                           return;
                       }
                       if (Status opened = open_in_explorer(*job.logs_dir); !opened) {
                           std::FILE* out = job.echo != nullptr ? job.echo : stderr;
                           std::fputs(("import: " + opened.error() + "\n").c_str(), out);
                           std::fflush(out);
                       }
                   },
                   [&](const import_action::Proceed&) {
                       job.result.reset();
                       if (job.finished) {
                           job.outcome = import_outcome::Done{std::move(*job.finished)};
                           job.finished.reset();
                       }
                   },
               },
               action);
}

namespace {

void show_progress(ImportJob& job, ShownProgress& shown, const std::string& stage,
                   std::uint64_t index, std::uint64_t total) {
    const std::uint64_t t = std::max<std::uint64_t>(total, 1);
    const std::uint64_t bucket = index * 20 / t;
    if (stage == shown.stage && bucket == shown.bucket) {
        return;
    }
    std::array<char, 32> percent{};
    std::snprintf(percent.data(), percent.size(), "  %3llu%%  ",
                  static_cast<unsigned long long>(index * 100 / t));
    std::FILE* out = job.echo != nullptr ? job.echo : stderr;
    std::fputs((percent.data() + stage + "\n").c_str(), out);
    std::fflush(out);
    shown.stage = stage;
    shown.bucket = bucket;
}

}  // namespace

Result<ImportReport> run_cli_import(ImportJob& job, const std::string& text, ShownProgress& shown) {
    handle_import_action(job, import_action::Start{text});
    if (job.running && job.stage_text) {
        show_progress(job, shown, *job.stage_text, job.progress_index, job.progress_total);
    }
    while (job.running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The end is read before the progress, so that the thread's last
        // report is shown before the result is collected and the stage
        // cleared.
        const bool ended = import_thread_finished(*job.running);
        relay_import_progress(job);
        if (job.stage_text) {
            show_progress(job, shown, *job.stage_text, job.progress_index, job.progress_total);
        }
        if (ended) {
            collect_import(job);
        }
    }
    if (job.finished) {
        handle_import_action(job, import_action::Proceed{});
    }
    if (job.outcome) {
        if (auto* done = std::get_if<import_outcome::Done>(&*job.outcome)) {
            return std::move(done->finished.report);
        }
    }
    if (job.error_text) {
        return err(*job.error_text);
    }
    if (job.status_text) {
        return err(*job.status_text);
    }
    return err(std::string(kImportDidNotRun));
}

void offer_reimport_after_update(ImportJob& job) {
    const std::string source(ron::trim_white_space(job.folder_text));
    if (names_folder(source)) {
        handle_import_action(job, import_action::Start{source});
    }
    const std::string version(platform::kVersion);
    job.status_text =
        job.running
            ? "Updated to " + version + ": refreshing the game data from your Varnath folder."
            : "Updated to " + version +
                  ": import the game data again from your Varnath folder (Back keeps the "
                  "current data).";
}

}  // namespace kr::import
