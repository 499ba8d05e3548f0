#include "import/import_driver.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "assets/layout.h"
#include "import/builtin_files.h"
#include "import/entry_class.h"
#include "import/entry_convert.h"
#include "import/game_data.h"
#include "import/import_job.h"
#include "import/install_lookup.h"
#include "platform/file_lock.h"
#include "platform/file_read.h"
#include "platform/heap.h"
#include "platform/overload.h"
#include "platform/text_replace.h"
#include "platform/work_ahead.h"

namespace kr::import {

namespace fs = std::filesystem;

namespace {

std::string text(const fs::path& path) {
    return assets::path_to_text(path);
}

// Removal failures never fail an import: usually there was nothing there.
void remove_quietly(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// `dir` without a trailing separator, so that "a/gamedata/" names gamedata.
fs::path without_trailing_separator(fs::path dir) {
    if (!dir.has_filename() && dir.has_relative_path()) {
        dir = dir.parent_path();
    }
    return dir;
}

// ---- the run ----

Status write_own_files(ImportRun& run) {
    const ImportOptions& options = run.options;
    for (const std::string& name : run.mapping.ours) {
        KR_CHECK(check_cancel_and_report(run, kStageBundledFiles, name));
        if (options.ours) {
            const fs::path path = *options.ours / assets::text_to_path(name);
            Result<std::string> bytes = platform::read_whole_file(path);
            if (!bytes) {
                return err(text(path) + " (built-in file): " + bytes.error());
            }
            KR_CHECK(write_asset(run, name, *bytes));
        } else {
            const BuiltinFile* row = find_builtin_file(name);
            if (row == nullptr) {
                return err(name +
                           " (built-in file) is not built into this program; pass the "
                           "directory that has it (--ours)");
            }
            KR_CHECK(write_asset(run, name, row->bytes));
        }
    }
    return {};
}

// The last pass, which draws the mission pictures.
constexpr int kPicturePass = 3;

// The pass an entry is handled in: install files first, then what is made
// from the assets of pass 0, then normal maps of its pictures, and last the
// mission pictures, which read the converted missions and terrains.
int entry_pass(const How& how) {
    return std::visit(Overload{
                          [](const how::Recolour&) { return 1; },
                          [](const how::Sound&) { return 1; },
                          [](const how::NormalMap&) { return 2; },
                          [](const how::Picture&) { return kPicturePass; },
                          [](const auto&) { return 0; },
                      },
                      how);
}

bool is_counted(const Entry& entry, const ImportOptions& options) {
    return options.normal_maps || !std::holds_alternative<how::NormalMap>(entry.how);
}

// The assets an entry is made from, in order; none for the kinds that read
// the install.
std::vector<std::string_view> made_from(const How& how) {
    return std::visit(
        Overload{
            [](const how::Recolour& r) { return std::vector<std::string_view>{r.from}; },
            [](const how::NormalMap& n) { return std::vector<std::string_view>{n.asset}; },
            [](const how::Sound& s) {
                return std::vector<std::string_view>(s.from.begin(), s.from.end());
            },
            [](const auto&) { return std::vector<std::string_view>{}; },
        },
        how);
}

const std::string* skip_reason(const ImportRun& run, std::string_view asset) {
    const auto found = std::find_if(run.skipped.begin(), run.skipped.end(),
                                    [&](const auto& pair) { return pair.first == asset; });
    return found == run.skipped.end() ? nullptr : &found->second;
}

// The first asset the entry is made from that was left out, or none.
std::optional<std::string_view> skipped_source(const ImportRun& run, const Entry& entry) {
    for (const std::string_view from : made_from(entry.how)) {
        if (skip_reason(run, from) != nullptr) {
            return from;
        }
    }
    return std::nullopt;
}

// An optional entry that lacks a file it cannot do without is left out, its
// missing files noted; true when it was. A missing mask alone does not
// count: the picture is imported without it.
bool skipped_as_optional(ImportRun& run, const Entry& entry) {
    if (!is_optional_entry(entry) || std::holds_alternative<how::Picture>(entry.how)) {
        return false;
    }
    // A file the user may not read is left out as one not found, with a
    // warning that says why.
    std::vector<std::string> missing_now;
    std::vector<std::string> unreadable;
    for (std::string& path : entry_game_files(entry.how)) {
        std::optional<std::string> problem = game_file_read_problem(run.options.install, path);
        if (problem || !read_game_file(run.options.install, path)) {
            missing_now.push_back(std::move(path));
        }
        if (problem) {
            unreadable.push_back(std::move(*problem));
        }
    }
    const std::vector<std::string> required = required_game_files(entry.how);
    std::vector<std::string> missing_required;
    for (const std::string& path : missing_now) {
        if (std::find(required.begin(), required.end(), path) != required.end()) {
            missing_required.push_back(path);
        }
    }
    if (missing_required.empty()) {
        return false;
    }
    for (const std::string& path : missing_now) {
        note_missing(run, path);
    }
    for (std::string& problem : unreadable) {
        if (std::find(run.warnings.begin(), run.warnings.end(), problem) == run.warnings.end()) {
            run.warnings.push_back(std::move(problem));
        }
    }
    skip_entry(run, entry.asset,
               is_tutorial_art(entry.asset)
                   ? std::string("optional, not found: tutorial disabled")
                   : "optional, not found: " + join_texts(missing_required, ", "));
    return true;
}

// A mission picture that has neither the game's picture nor a terrain to
// make the placeholder from (its mission was left out) cannot be made at
// all; being optional, it is left out like any other optional file rather
// than failing the whole import.
bool unmakeable_picture(const ImportRun& run, const how::Picture& picture) {
    if (!picture.game_file || read_game_file(run.options.install, *picture.game_file)) {
        return false;
    }
    std::error_code ec;
    const fs::path terrain =
        run.options.assets / assets::text_to_path("missions/" + picture.mission + ".ter");
    return !fs::exists(terrain, ec);
}

bool skipped_picture(ImportRun& run, const Entry& entry) {
    const auto* picture = std::get_if<how::Picture>(&entry.how);
    if (picture == nullptr || !unmakeable_picture(run, *picture)) {
        return false;
    }
    note_missing(run, *picture->game_file);
    skip_entry(run, entry.asset, "optional, not found: " + *picture->game_file);
    return true;
}

// A drawer holds its own GPU device, the textures of every mission it drew
// (decoded and on the device) and its pipelines, some 250 MB on a software
// rasteriser: a second one beside it took the import's peak from about
// 450 MB to 700 MB and more, while saving a few seconds of the pictures.
constexpr std::size_t kPictureDrawersAtOnce = 1;

// What a worker made of one entry ahead of the pass's loop: a normal map
// (`written` false when its picture was too small for one) or a rendered
// mission picture with what the renderer warned of.
struct MadeAhead {
    Status status;
    bool written = false;
    std::vector<std::string> warnings;
};

// The entries of a pass that are made on workers ahead of the loop, which
// still reports, checks and counts each in mapping order: normal maps take
// a core each, and mission pictures take the renderer's drawers. The loop's
// effects (the report, the counts, the warnings) are those of making each
// entry in turn.
struct PassAhead {
    // For each entry of the pass, its job, if it has one.
    std::vector<std::optional<std::size_t>> job_of;
    std::optional<platform::WorkAhead<MadeAhead>> work;

    std::optional<MadeAhead> take(std::size_t entry) {
        if (!work || !job_of[entry]) {
            return std::nullopt;
        }
        return work->take(*job_of[entry]);
    }
};

// The pass's entries that are made ahead: the normal maps whose picture was
// imported, and, with a renderer, the mission pictures that can be made.
// Neither kind is left out by the loop's checks once these hold.
void start_ahead(const ImportRun& run, const std::vector<const Entry*>& entries, PassAhead& ahead) {
    ahead.job_of.assign(entries.size(), std::nullopt);
    std::vector<const Entry*> jobs;
    bool pictures = false;
    const std::shared_ptr<const PictureRenderer>& renderer = run.options.render_picture;
    const bool can_render = renderer && renderer->start;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = *entries[i];
        const auto* picture = std::get_if<how::Picture>(&entry.how);
        const bool normal_map =
            std::holds_alternative<how::NormalMap>(entry.how) && !skipped_source(run, entry);
        if (normal_map ||
            (picture != nullptr && can_render && !unmakeable_picture(run, *picture))) {
            ahead.job_of[i] = jobs.size();
            jobs.push_back(&entry);
            pictures = pictures || picture != nullptr;
        }
    }
    if (jobs.empty()) {
        return;
    }
    // A pass holds one of the two kinds (entry_pass).
    if (pictures) {
        ahead.work.emplace(
            jobs.size(), std::min(renderer->threads, kPictureDrawersAtOnce),
            [&run, renderer, jobs]() -> platform::WorkAhead<MadeAhead>::Job {
                return [&run, jobs, draw = renderer->start()](std::size_t i) {
                    const Entry& entry = *jobs[i];
                    const auto& picture = std::get<how::Picture>(entry.how);
                    MadeAhead made;
                    made.status =
                        draw ? draw(run.options.assets,
                                    PictureRequest{entry.asset, picture.mission, picture.camera},
                                    made.warnings)
                             : err("no picture renderer");
                    return made;
                };
            },
            "kr-picture", kImportStackSize);
        return;
    }
    ahead.work.emplace(
        jobs.size(), platform::usable_cores(),
        [&run, jobs]() -> platform::WorkAhead<MadeAhead>::Job {
            return [&run, jobs](std::size_t i) {
                const Entry& entry = *jobs[i];
                Result<bool> written =
                    write_normal_map(run, entry.asset, std::get<how::NormalMap>(entry.how));
                MadeAhead made;
                if (written) {
                    made.written = *written;
                } else {
                    made.status = err(std::move(written).error());
                }
                return made;
            };
        },
        "kr-normal-map");
}

// True when the renderer made the picture; its failure is a warning and the
// entry goes on to the fallback conversion.
bool rendered(ImportRun& run, const Entry& entry, const MadeAhead& made) {
    // The pictures draw the same shapes: what one of them warned of is told
    // once.
    for (const std::string& line : made.warnings) {
        const std::string warning = "mission pictures: " + line;
        if (std::find(run.warnings.begin(), run.warnings.end(), warning) == run.warnings.end()) {
            run.warnings.push_back(warning);
        }
    }
    if (!made.status) {
        run.warnings.push_back(entry.asset + ": not rendered (" + made.status.error() + ")");
        return false;
    }
    note_written(run, entry.asset);
    return true;
}

// A mission whose script cannot be converted is left out rather than
// failing the import; an install that carries only the compiled script is
// told so.
void leave_mission_out(ImportRun& run, const Entry& entry, const how::Mission& mission,
                       const std::string& error) {
    const std::string compiled = mission.game_path + ".dso";
    std::string note;
    if (read_game_file(run.options.install, compiled)) {
        note = "; the install also has " + compiled + ", a compiled copy the import does not read";
    }
    skip_entry(run, entry.asset,
               "mission left out, its file could not be read (" + error + ")" + note);
}

// One entry of a pass: the cancel check and report, the checks that leave it
// out, then its conversion. An error of the conversion goes to `errors`;
// the error returned ends the run (a cancel).
Status handle_entry(ImportRun& run, const Entry& entry, std::optional<MadeAhead> made,
                    std::vector<std::string>& errors) {
    KR_CHECK(check_cancel_and_report(run, entry_stage(entry), entry.asset));
    if (const std::optional<std::string_view> from = skipped_source(run, entry)) {
        skip_entry(run, entry.asset,
                   "made from " + std::string(*from) + ", which was not imported");
        return {};
    }
    if (skipped_as_optional(run, entry) || skipped_picture(run, entry)) {
        return {};
    }
    Status converted;
    if (made && std::holds_alternative<how::Picture>(entry.how)) {
        if (rendered(run, entry, *made)) {
            return {};
        }
        converted = convert_entry(run, entry);
    } else if (made) {
        converted = std::move(made->status);
        if (converted && made->written) {
            note_written(run, entry.asset);
        }
    } else {
        converted = convert_entry(run, entry);
    }
    if (converted) {
        return {};
    }
    if (const auto* mission = std::get_if<how::Mission>(&entry.how)) {
        leave_mission_out(run, entry, *mission, converted.error());
    } else {
        errors.push_back(std::move(converted).error());
    }
    return {};
}

// The work directory must be one the game starts from: a run that left out
// the first mission (or any probe file) would otherwise report success and
// have every start ask for the import again.
Status check_playable(const ImportRun& run) {
    const std::optional<std::string_view> probe = missing_game_data_file(run.options.assets);
    if (!probe) {
        return {};
    }
    const std::string* reason = skip_reason(run, *probe);
    return err("the import made no playable game data: " + std::string(*probe) + " is missing (" +
               (reason != nullptr ? *reason : std::string("not written")) + ")");
}

Status write_marker(ImportRun& run) {
    const fs::path path = run.options.assets / kOursVersionFile;
    Status written = write_builtin_file(path, kOursVersion);
    if (written) {
        return {};
    }
    // The writer names the whole path; the marker's name alone is enough
    // beside the work directory's other errors.
    std::string reason = std::move(written).error();
    const std::string prefix = text(path) + ": ";
    if (reason.starts_with(prefix)) {
        reason.erase(0, prefix.size());
    }
    return err(marker_write_error(reason));
}

}  // namespace

fs::path sibling_dir_path(const fs::path& dir, std::string_view suffix) {
    fs::path base = without_trailing_separator(dir);
    if (base.filename() == "." || base.filename() == "..") {
        // "." has no name of its own to put the suffix on: its real one does.
        std::error_code ec;
        const fs::path absolute = fs::absolute(base, ec);
        if (!ec) {
            base = without_trailing_separator(absolute.lexically_normal());
        }
    }
    if (!base.has_filename()) {
        return base / ("gamedata" + std::string(suffix));
    }
    fs::path name = base.filename();
    name += assets::text_to_path(suffix);
    return base.parent_path() / name;
}

std::string import_running_error(const fs::path& dir) {
    return text(dir) + ": another import into this folder is running; wait until it has ended";
}

std::string marker_write_error(std::string_view reason) {
    return std::string(kOursVersionFile) + ": " + std::string(reason);
}

Result<ImportReport> run_import(ImportRun& run) {
    const ImportOptions& options = run.options;
    if (!has_game_dirs(options.install)) {
        return err(text(options.install) +
                   ": not a Varnath install (no game/data/missions, game/server/scripts)");
    }
    std::error_code ec;
    fs::create_directories(options.assets, ec);
    if (ec) {
        return err(text(options.assets) + ": " + ec.message());
    }
    const auto& files = run.mapping.files;
    run.total = run.mapping.ours.size() + static_cast<std::uint64_t>(std::count_if(
                                              files.begin(), files.end(), [&](const Entry& entry) {
                                                  return is_counted(entry, options);
                                              }));

    // The passes before the mission pictures make and drop blocks of
    // megabytes by the thousand, which the burst keeps from being mapped
    // and zeroed each time. The pictures go without it: every thread that
    // draws keeps its own free blocks through a burst, and a drawer's
    // device, textures and pipelines already come to a few hundred
    // megabytes.
    std::optional<platform::HeapBurst> burst(std::in_place);
    KR_CHECK(write_own_files(run));
    // Every entry is tried even after one failed, so that one failed run
    // reports all broken entries at once.
    std::vector<std::string> errors;
    for (int pass = 0; pass < 4; ++pass) {
        if (pass == kPicturePass) {
            burst.reset();
        }
        std::vector<const Entry*> entries;
        for (const Entry& entry : files) {
            if (entry_pass(entry.how) == pass && is_counted(entry, options)) {
                entries.push_back(&entry);
            }
        }
        // Dropped before the next pass, which may read what this one made;
        // on a cancel it waits for the entries being made.
        PassAhead ahead;
        start_ahead(run, entries, ahead);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            KR_CHECK(handle_entry(run, *entries[i], ahead.take(i), errors));
        }
    }
    if (!errors.empty()) {
        return err(join_texts(errors, "\n"));
    }
    KR_CHECK(check_playable(run));
    KR_CHECK(write_marker(run));
    return ImportReport{
        .warnings = std::move(run.warnings),
        .skipped = std::move(run.skipped),
        .missing = std::move(run.missing),
        .written = run.written,
    };
}

std::error_code rename_directory(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
}

Status swap_in_work_dir(const fs::path& dir, const fs::path& work, const fs::path& old,
                        const DirectoryRename& rename) {
    remove_quietly(old);
    std::error_code ec;
    // A link (even a dangling one) is moved aside like a directory.
    const bool had_dir = fs::exists(fs::symlink_status(dir, ec));
    if (had_dir) {
        if (const std::error_code aside = rename(dir, old)) {
            return err(text(dir) + ": " + aside.message());
        }
    }
    const std::error_code moved = rename(work, dir);
    if (!moved) {
        remove_quietly(old);
        return {};
    }
    if (!had_dir) {
        return err(text(dir) + ": " + moved.message());
    }
    const std::error_code back = rename(old, dir);
    if (!back) {
        return err(text(dir) + ": " + moved.message());
    }
    return err(text(dir) + ": " + moved.message() + " (renaming " + text(work) + " to " +
               text(dir) + "); renaming " + text(old) + " back to " + text(dir) +
               " failed too: " + back.message() + "; the previous game data are in " + text(old));
}

Status check_game_data_target(const fs::path& dir) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        return err(text(dir) + " is a file, not a folder");
    }
    return {};
}

Result<ImportReport, ImportError> import_into_assets(ImportOptions options) {
    const Mapping mapping = builtin_mapping();
    return import_into_assets(std::move(options), mapping);
}

Result<ImportReport, ImportError> import_into_assets(ImportOptions options, const Mapping& mapping,
                                                     const DirectoryRename& rename) {
    const fs::path dir = options.assets;
    // The swap moves aside whatever has the name and removes it at the end.
    if (Status target = check_game_data_target(dir); !target) {
        return err(ImportFailed{std::move(target).error()});
    }
    const fs::path work = sibling_dir_path(dir, kWorkDirSuffix);
    const fs::path old = sibling_dir_path(dir, kOldDirSuffix);
    if (const fs::path parent = without_trailing_separator(dir).parent_path(); !parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            return err(ImportFailed{text(parent) + ": " + ec.message()});
        }
    }
    // Two imports into one folder would each clear the other's work
    // directory. The lock is the system's, so one that a killed import held
    // is free again.
    const fs::path lock_path = sibling_dir_path(dir, kLockFileSuffix);
    Result<std::optional<platform::FileLock>> lock = platform::try_lock_file(lock_path);
    if (!lock) {
        return err(ImportFailed{std::move(lock).error()});
    }
    if (!*lock) {
        return err(ImportFailed{import_running_error(dir)});
    }
    remove_quietly(work);

    // The copy shares the caller's progress callback, cancel flag and
    // renderer; only the directory it writes differs.
    ImportOptions in_work = options;
    in_work.assets = work;
    const auto cancelled = [&options] { return options.cancel && options.cancel->load(); };
    ImportRun run = new_import_run(in_work, mapping);
    Result<ImportReport> report = run_import(run);
    if (!report) {
        remove_quietly(work);
        if (report.error() == kImportCancelled || cancelled()) {
            return err(ImportCancelled{});
        }
        return err(ImportFailed{std::move(report).error()});
    }
    if (cancelled()) {
        remove_quietly(work);
        return err(ImportCancelled{});
    }
    if (options.progress && *options.progress) {
        (*options.progress)(ImportProgress{
            .file = {},
            .index = report->written,
            .total = report->written,
            .stage = kStageFinishing,
        });
    }
    // From here on the flag is no longer read: the swap is two renames.
    if (Status swapped = swap_in_work_dir(dir, work, old, rename); !swapped) {
        return err(ImportFailed{std::move(swapped).error()});
    }
    return std::move(report).value();
}

}  // namespace kr::import
