#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "import/import_job.h"
#include "import/import_report.h"
#include "menu/screens/setup.h"
#include "platform/result.h"

// How the engine drives an import: the setup's actions, the
// command-line import, and the re-import offered after an update of the
// program. Everything here runs on the engine thread.
namespace kr::import {

// The folder pickers the Browse action runs, the first found in PATH; the
// platform's window library has none of its own.
inline constexpr std::string_view kZenityProgram = "zenity";
inline constexpr std::string_view kKdialogProgram = "kdialog";
inline constexpr std::string_view kFolderDialogTitle = "Locate your Varnath installation";

inline constexpr std::string_view kImportDidNotRun = "the import did not run";

// Carries out the setup's action. An action outside its condition does
// nothing: Browse with no picker open and no import running, Import with no
// import running, Back with no import running and on a re-import only,
// Cancel while one runs, OpenLogFolder with a log folder; Quit and Continue
// always.
void handle_import_action(ImportJob& job, const menu::SetupAction& action);

// The command line's record of the last progress line it printed.
struct ShownProgress {
    std::string stage;
    std::uint64_t bucket = 0;
    // The mission picture of the line; empty in the other stages.
    std::string file;
};

// The import of the folder `text`, polled every 100 ms, printing a line
// "  {percent:>3}%  {stage}" on the job's stream at every stage and every
// twentieth of the work, however short, and "  {percent:>3}%  Rendering
// mission pictures: {picture}" for every mission picture. The report, or
// the text the setup would show.
Result<ImportReport> run_cli_import(ImportJob& job, const std::string& text, ShownProgress& shown);

// After an update of the program, on a re-import job whose folder text is
// the recorded source: imports again when that folder is still there, and
// says why the setup opened.
void offer_reimport_after_update(ImportJob& job);

}  // namespace kr::import
