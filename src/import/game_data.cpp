#include "import/game_data.h"

#include <utility>

#include "assets/layout.h"

namespace kr::import {

namespace fs = std::filesystem;

fs::path choose_game_data_dir(const fs::path& assets, bool assets_given) {
    // "dir/" ends in an empty component: the name that counts is the one
    // before it.
    const fs::path last =
        assets.has_filename() ? assets.filename() : assets.parent_path().filename();
    if (assets_given || last == "gamedata") {
        return assets;
    }
    // Not made here: an import that fails before it writes leaves no empty
    // folder behind; the import makes it with its first file.
    return assets::gamedata_directory();
}

bool has_game_data(const fs::path& assets) {
    return !missing_game_data_file(assets).has_value();
}

std::optional<std::string_view> missing_game_data_file(const fs::path& assets) {
    return assets::missing_probe_file(assets);
}

ImportJob new_import_job(std::uint8_t mode, const fs::path& game_data_dir,
                         std::optional<fs::path> install_folder,
                         const std::optional<fs::path>& crash_dir) {
    ImportJob job;
    job.mode = mode;
    job.game_data_dir = game_data_dir;
    job.install_folder = std::move(install_folder);
    job.log_dir = (crash_dir ? *crash_dir : assets::user_data_directory()) / "logs";
    return job;
}

Result<ImportReport> run_cli_import(ImportJob& job, const std::string& folder) {
    (void)job;
    (void)folder;
    return err(std::string(kImportNotBuilt));
}

}  // namespace kr::import

namespace kr::import {

void handle_import_action(ImportJob& job, ImportAction action) {
    switch (action) {
        case ImportAction::Quit:
            if (job.running) {
                job.cancelled = true;
                job.running = false;
            }
            job.outcome = QuitGame{};
            break;
        case ImportAction::Back:
            // The first start has no data to go back to.
            if (job.mode == 1) {
                job.outcome = KeepCurrentData{};
            }
            break;
    }
}

void import_game_data(ImportJob& job) {
    (void)job;
}

void offer_reimport_after_update(ImportJob& job) {
    job.refresh_offered = true;
}

}  // namespace kr::import
