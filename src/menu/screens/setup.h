#pragma once

// The first-start setup: the locate page, the import's progress page and its
// report page, drawn full-window from the import job's record of the setup.
// The setup runs outside the menu frame and has no MenuHost: the import side
// carries out the action a frame returns and writes the folder picker's and
// the import's results back into the record between frames.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "menu/menu_canvas.h"
#include "menu/menu_frame.h"
#include "menu/menu_state.h"

namespace kr::menu {

struct ImportProgressView {
    std::string stage;
    std::string current_file;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const ImportProgressView&) const = default;
};

struct ImportReportView {
    // The outcome in one sentence.
    std::string summary;
    // A line that begins with a space is an item under the heading above it.
    std::vector<std::string> lines;
    // Empty when no log was written.
    std::string log_path;
    bool succeeded = false;
    bool operator==(const ImportReportView&) const = default;
};

struct ImportUiState {
    // Only the widgets' bookkeeping: the sound queue and the hovered widget.
    MenuState menu;
    std::string path;
    std::string data_location;
    std::optional<std::string> error;
    std::optional<std::string> note;
    std::optional<ImportProgressView> progress;
    std::optional<ImportReportView> report;
    bool reimport = false;
    bool folder_dialog_available = true;
    bool choosing_folder = false;
    bool cancelling = false;
};

ImportUiState new_import_ui_state(bool reimport);

namespace setup_action {
struct Browse {
    bool operator==(const Browse&) const = default;
};
struct Import {
    // Trimmed of white space at both ends.
    std::string text;
    bool operator==(const Import&) const = default;
};
struct Cancel {
    bool operator==(const Cancel&) const = default;
};
struct Back {
    bool operator==(const Back&) const = default;
};
struct Quit {
    bool operator==(const Quit&) const = default;
};
struct OpenLogFolder {
    bool operator==(const OpenLogFolder&) const = default;
};
struct Continue {
    bool operator==(const Continue&) const = default;
};
}  // namespace setup_action
using SetupAction = std::variant<setup_action::Browse, setup_action::Import, setup_action::Cancel,
                                 setup_action::Back, setup_action::Quit,
                                 setup_action::OpenLogFolder, setup_action::Continue>;

// ---- The pages and their keys ----

// The most characters (Unicode scalar values) typing and pasting make of a
// folder path: the system's own path limit; what comes beyond is dropped.
inline constexpr std::size_t kTypedPathLimit = 4096;

// The frame's pasted text, then its typed text with its keys in the order
// they came, fed to `path`: text is appended whole up to the limit (bytes
// that are no UTF-8 as U+FFFD), Backspace takes off the last character
// (with Ctrl it empties the path), both setting `changed`; Enter sets
// `typed` to Import with the path trimmed. The input stays for others.
void apply_typed_path(const MenuUi& ui, std::string& path, bool& changed,
                      std::optional<SetupAction>& typed);

// The path as the path box shows it in `max_width`: whole, or its end
// after "...".
std::string elide_path(MenuCanvas& canvas, std::string_view text, float max_width);

// The card at the locate page's right: which folder to choose, the default
// folders.
void folder_help_card(MenuCanvas& canvas, const Rect& card);

// Under every page: the steel plate over the screen, the header strip and the
// banner with the page's title.
void setup_backdrop(MenuCanvas& canvas, std::string_view banner);
// The page's main button at the bottom right of the canvas.
Rect setup_right_button(const Rect& canvas);

// The page that takes the installation's folder.
std::optional<SetupAction> locate_page(MenuCanvas& canvas, std::string_view banner, bool reimport,
                                       std::string_view path,
                                       const std::optional<std::string>& error,
                                       const std::optional<std::string>& note,
                                       bool folder_dialog_available, bool choosing_folder,
                                       std::string_view data_location);

// The page shown while the import runs.
std::optional<SetupAction> progress_page(MenuCanvas& canvas, std::string_view path,
                                         const std::optional<std::string>& note, bool cancelling,
                                         std::string_view stage, std::uint64_t done,
                                         std::uint64_t total, std::string_view current_file);

// The scroll area of the report's list, whose offset the keys move too.
inline constexpr std::string_view kReportListKey = "setup-report";

// The page shown when an import has ended with a report.
std::optional<SetupAction> report_page(MenuCanvas& canvas, bool succeeded, std::string_view summary,
                                       const std::vector<std::string>& lines,
                                       std::string_view log_path);

// The report's rows in the list area, scrolled by `offset` pixels: a row
// that begins with a space is an indented item, any other a heading (or,
// when the report has no lines, the one fallback row).
void report_rows(MenuCanvas& canvas, const Rect& area, float offset,
                 const std::vector<std::string>& rows, bool has_lines);

// Whether the page shown has a text field that takes the keys typed: the
// locate page's path box, unless the folder picker is open.
bool setup_takes_text(const ImportUiState& state);

// One frame of the setup over the window; `input` is in points, as for
// menu_frame. The first frame installs the fonts and draws nothing.
std::optional<SetupAction> setup_ui(ImportUiState& state, MenuUi& ui, const MenuInput& input,
                                    const MenuWindow& window, const MenuFrameHooks& hooks);

// The two default folders of the earlier game (Windows, Wine) under their
// labels, from `y` down within `area`, indented by `dx`; the y below the last
// row drawn. Shared by the locate page's help card and the Game data tab.
float default_folder_rows(MenuCanvas& canvas, const Rect& area, float y, float dx);

}  // namespace kr::menu
