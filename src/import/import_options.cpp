/*
 * Stage numbers are checked against the table's size before indexing, so 9 gives "Finishing" and
 * 10 an empty view; the option paths are moved in.
 */
#include "import/import_options.h"

#include <utility>

namespace kr::import {

std::string_view import_stage_name(std::uint8_t stage) {
    return stage < kImportStageNames.size() ? kImportStageNames[stage] : std::string_view();
}

ImportOptions new_import_options(std::filesystem::path install, std::filesystem::path assets) {
    ImportOptions options;
    options.install = std::move(install);
    options.assets = std::move(assets);
    return options;
}

}  // namespace kr::import
