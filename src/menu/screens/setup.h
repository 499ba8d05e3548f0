#pragma once

// The first-start setup: the locate page, the import's progress page and its
// report page, drawn full-window from the import job's record of the setup.
// The setup runs outside the menu frame and has no MenuHost: the import side
// carries out the action a frame returns and writes the folder picker's and
// the import's results back into the record between frames.

#include <cstdint>
#include <optional>
#include <string>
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

// One frame of the setup over the window; `input` is in points, as for
// menu_frame. The first frame installs the fonts and draws nothing.
std::optional<SetupAction> setup_ui(ImportUiState& state, MenuUi& ui, const MenuInput& input,
                                    const MenuWindow& window, const MenuFrameHooks& hooks);

// The two default folders of the earlier game (Windows, Wine) under their
// labels, from `y` down within `area`, indented by `dx`; the y below the last
// row drawn. Shared by the locate page's help card and the Game data tab.
float default_folder_rows(MenuCanvas& canvas, const Rect& area, float y, float dx);

}  // namespace kr::menu
