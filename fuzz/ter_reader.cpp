#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "assets/terrain.h"

// Arbitrary bytes go through the terrain reader. Whatever it is given, it
// answers with a terrain or with one line of error; a terrain it reads writes
// back to exactly the bytes it came from and reads again to the same value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto terrain = kr::assets::read_terrain_file(bytes);
    if (!terrain) {
        const std::string& error = terrain.error();
        if (error.empty() || error.find('\n') != std::string::npos) {
            std::abort();
        }
        return 0;
    }
    auto written = kr::assets::write_terrain_file(*terrain);
    if (!written || written->size() != size ||
        !std::equal(written->begin(), written->end(), bytes.begin())) {
        std::abort();
    }
    auto again = kr::assets::read_terrain_file(*written);
    if (!again || !(*again == *terrain)) {
        std::abort();
    }
    return 0;
}
