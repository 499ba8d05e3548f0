/*
 * Keeps the books of one import run: its position, its written count and its lists of skipped and
 * missing files. A run is built from the mapping first, which fills the lookup from game path to
 * asset. Each file is then announced through the cancel check, and ends up counted as written or
 * noted as skipped or missing. Failures come back as error values for the caller to pass on.
 */
#include "import/import_run.h"

#include <algorithm>
#include <iostream>
#include <variant>

#include "assets/layout.h"
#include "import/builtin_files.h"
#include "platform/ascii.h"
#include "platform/overload.h"

namespace kr::import {

namespace {

// The game file an entry converts, for the kinds that read one install file
// and write one asset from it; none for the others.
const std::string* converted_game_file(const How& how) {
    // The generic lambda takes every other kind; its spelled-out return type is needed because
    // `std::visit` requires all branches to return the same type. The pointer refers into `how`
    // and must not outlive it.
    return std::visit(Overload{
                          [](const how::Copy& c) { return &c.game_path; },
                          [](const how::Image& c) { return &c.from; },
                          [](const how::Ifl& c) { return &c.game_path; },
                          [](const how::Dml& c) { return &c.from; },
                          [](const how::Terrain& c) { return &c.game_path; },
                          [](const how::Mission& c) { return &c.game_path; },
                          [](const auto&) -> const std::string* { return nullptr; },
                      },
                      how);
}

}  // namespace

ImportRun new_import_run(const ImportOptions& options, const Mapping& mapping) {
    ImportRun run{.options = options, .mapping = mapping};
    for (const Entry& entry : mapping.files) {
        if (const std::string* game_path = converted_game_file(entry.how)) {
            run.game_paths.insert_or_assign(to_ascii_lower(*game_path), entry.asset);
        }
    }
    // Runs after the entries so that a replacement wins over an entry's own asset for the same
    // lower-cased path.
    for (const auto& [game_path, asset] : mapping.replaced) {
        run.game_paths.insert_or_assign(to_ascii_lower(game_path), asset);
    }
    return run;
}

Status check_cancel_and_report(ImportRun& run, std::uint8_t stage, std::string_view file) {
    if (run.options.cancel && run.options.cancel->load()) {
        return err(std::string(kImportCancelled));
    }
    // Both the pointer and the function it holds may be empty. With index 7 and total 5 the report
    // says total 7, so progress never exceeds its total.
    if (run.options.progress && *run.options.progress) {
        (*run.options.progress)(ImportProgress{
            .file = std::string(file),
            .index = run.index,
            .total = std::max(run.total, run.index),
            .stage = stage,
        });
    }
    // Advances after the report, so the first file has index 0, and also when nobody listens.
    ++run.index;
    return {};
}

Result<std::filesystem::path> asset_file(const ImportRun& run, std::string_view asset) {
    if (asset.empty() || !assets::stays_below(asset)) {
        return err(assets::bad_path_error(asset));
    }
    return run.options.assets / assets::text_to_path(asset);
}

Status write_asset(ImportRun& run, std::string_view asset, std::string_view bytes) {
    KR_TRY(file, asset_file(run, asset));
    // A failed write returns here, before the file is counted or listed.
    KR_CHECK(write_builtin_file(*file, bytes));
    note_written(run, asset);
    return {};
}

void note_written(ImportRun& run, std::string_view asset) {
    ++run.written;
    if (run.options.list_files) {
        std::cout << asset << '\n';
    }
}

void skip_entry(ImportRun& run, std::string asset, std::string reason) {
    run.skipped.emplace_back(std::move(asset), std::move(reason));
}

void note_missing(ImportRun& run, std::string_view game_path) {
    // Compares exact bytes, so spellings that differ only in case are both kept, unlike the keys
    // of `game_paths`.
    if (std::find(run.missing.begin(), run.missing.end(), game_path) == run.missing.end()) {
        run.missing.emplace_back(game_path);
    }
}

}  // namespace kr::import
