#include "import/entry_convert.h"

namespace kr::import {

Result<std::string> read_game_bytes(const ImportOptions&, std::string_view) {
    return err("not built yet");
}
std::optional<std::string> resolve_game_ref(const ImportRun&, std::string_view, std::string_view) {
    return std::nullopt;
}
Status convert_entry(ImportRun&, const Entry&) { return err("not built yet"); }

}  // namespace kr::import
