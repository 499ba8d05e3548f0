#include "import/explorer.h"

#include "assets/layout.h"
#include "platform/process.h"

namespace kr::import {

namespace fs = std::filesystem;

Status open_in_explorer(const std::filesystem::path& path) {
    // Explorer takes a folder with the system's separators only: a '/' there
    // starts one of its switches.
    return platform::open_with_program(platform::kDesktopOpener,
                                       assets::path_to_text(fs::path(path).make_preferred()));
}

}  // namespace kr::import
