#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "import/import_job.h"
#include "import/import_report.h"
#include "platform/result.h"

// How the engine drives an import: the import screen's actions, the
// command-line import, and the re-import offered after an update of the
// program. Everything here runs on the engine thread.
namespace kr::import {

// The folder dialog the Browse action opens, found in PATH; the platform's
// window library has none of its own.
inline constexpr std::string_view kFolderDialogProgram = "zenity";
inline constexpr std::string_view kFolderDialogTitle = "Locate your Varnath installation";

inline constexpr std::string_view kImportDidNotRun = "the import did not run";

// What the import screen asks for. An action outside its condition does
// nothing: Browse with no picker open and no import running, Start and Back
// with no import running (Back on a re-import only), Cancel while one runs,
// OpenLogs with a log folder; Close and Proceed always.
namespace import_action {
struct Browse {};
struct Start {
    std::string text;
};
struct Cancel {};
struct Back {};
struct Close {};
struct OpenLogs {};
struct Proceed {};
}  // namespace import_action
using ImportAction = std::variant<import_action::Browse, import_action::Start,
                                  import_action::Cancel, import_action::Back, import_action::Close,
                                  import_action::OpenLogs, import_action::Proceed>;

void handle_import_action(ImportJob& job, const ImportAction& action);

// The command line's record of the last progress line it printed.
struct ShownProgress {
    std::string stage;
    std::uint64_t bucket = 0;
};

// The import of the folder `text`, polled every 100 ms, printing a line
// "  {percent:>3}%  {stage}" on the job's stream at every stage and every
// twentieth of the work. The report, or the text the screen would show.
Result<ImportReport> run_cli_import(ImportJob& job, const std::string& text, ShownProgress& shown);

// After an update of the program, on a re-import job whose folder text is
// the recorded source: imports again when that folder is still there, and
// says why the screen opened.
void offer_reimport_after_update(ImportJob& job);

}  // namespace kr::import
