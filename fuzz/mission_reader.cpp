// Arbitrary text as a mission file, and as the object list of one: reading
// may refuse it but must not crash. Every refusal is one line, a position,
// ": " and a message that is not empty. A mission that reads reads the same
// again, and its own definitions write out with the project's writer and
// read back as the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/data/mission.h"
#include "fuzz_require.h"
#include "ron_checks.h"

namespace {

using kr::fuzz::require;

void check(std::string_view text) {
    const kr::Result<kr::assets::Mission> mission = kr::assets::parse_mission(text);
    if (!mission.ok()) {
        const std::string& error = mission.error();
        const std::size_t colon = error.find(": ");
        require(colon != 0 && colon != std::string::npos && colon + 2 < error.size());
        kr::fuzz::require_one_line_error(error, text);
        return;
    }
    const kr::Result<kr::assets::Mission> again = kr::assets::parse_mission(text);
    require(again.ok() && *again == *mission);
    kr::fuzz::require_defs_round_trip(mission->defs, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    check("(objects: [" + std::string(text) + "])");
    return 0;
}
