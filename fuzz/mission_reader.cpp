// Arbitrary text as a mission file, and as the object list of one: reading
// may refuse it but must not crash, and every refusal is one error text, a
// position, ": " and a message that is not empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/data/mission.h"

namespace {

void check(std::string_view text) {
    const kr::Result<kr::assets::Mission> mission = kr::assets::parse_mission(text);
    if (mission.ok()) {
        return;
    }
    const std::string& error = mission.error();
    const std::size_t colon = error.find(": ");
    if (colon == 0 || colon == std::string::npos || colon + 2 >= error.size()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    check("(objects: [" + std::string(text) + "])");
    return 0;
}
