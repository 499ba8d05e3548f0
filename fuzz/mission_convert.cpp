// Arbitrary bytes as one of the earlier game's mission scripts: decoded,
// parsed and converted as the import does it. The conversion gives one error
// text or the text of a mission file that the mission reader reads; a parse
// that fails leaves nothing for the conversion but an error or the part up
// to the editor's end marker.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/data/mission.h"
#include "fuzz_require.h"
#include "import/mission_convert.h"
#include "import/script_parser.h"
#include "import/script_text.h"
#include "platform/utf8.h"

namespace {

using kr::fuzz::require;

constexpr std::string_view kPath = "game/data/missions/fuzz.mis";

// Answers the references of the install as the import's resolver would:
// some texts become asset paths, most stay.
std::optional<std::string> resolve(std::string_view value, std::string_view folder) {
    require(folder == "game/data/missions");
    if (value.starts_with("~/")) {
        return "assets/" + std::string(value.substr(2));
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const kr::import::DecodedScriptText decoded = kr::import::decode_script_text(bytes);
    require(kr::is_valid_utf8(decoded.text));
    require(decoded.text.find('\0') == std::string::npos);

    const auto statements = kr::import::parse_script(decoded.text);
    require(statements.ok() || statements.error().starts_with("line "));

    const auto converted = kr::import::convert_mission(
        kPath, std::string_view(reinterpret_cast<const char*>(data), size), resolve);
    if (!converted.ok()) {
        require(!converted.error().empty());
        return 0;
    }
    require(statements.ok() || decoded.text.find(kr::import::kObjectWriteEnd) != std::string::npos);
    require(kr::is_valid_utf8(converted->text));
    const auto mission = kr::assets::parse_mission(converted->text);
    require(mission.ok());
    require(!mission->objects.empty());
    return 0;
}
