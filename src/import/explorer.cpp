#include "import/explorer.h"

#include "assets/layout.h"
#include "platform/process.h"

namespace kr::import {

Status open_in_explorer(const std::filesystem::path& path) {
    return platform::open_with_program(kExplorerProgram, assets::path_to_text(path));
}

}  // namespace kr::import
