// Arbitrary bytes as a terrain of the earlier game, taken through the
// import: its named materials renamed to the paths the import gives them and
// the terrain written again, which reads back as the renamed terrain or
// fails with one line; and, as the mission's terrain in the import's folder,
// drawn as the mission's placeholder picture, which is whole whenever the
// terrain reads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "assets/terrain.h"
#include "fuzz_require.h"
#include "import/terrain_placeholder.h"
#include "platform/ascii.h"
#include "scratch_tree.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path path = kr::fuzz::scratch_path("import_terrain");
        fs::remove_all(path);
        fs::create_directories(path / "missions");
        return path;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto terrain = kr::assets::read_terrain_file(bytes);

    std::ofstream(scratch() / "missions/Fuzzed.ter", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto placeholder = kr::import::mission_placeholder(scratch(), "Fuzzed");
    require(placeholder.ok() == terrain.ok());
    if (!terrain) {
        require(placeholder.error().find('\n') == std::string::npos);
        return 0;
    }
    require(placeholder->width == kr::import::kPlaceholderWidth &&
            placeholder->height == kr::import::kPlaceholderHeight &&
            placeholder->pixels.size() ==
                std::size_t{kr::import::kPlaceholderWidth} * kr::import::kPlaceholderHeight * 3);

    for (std::string& name : terrain->material_names) {
        if (!name.empty()) {
            name = "textures/terrain/" + kr::to_ascii_lower(name) + ".png";
        }
    }
    const auto written = kr::assets::write_terrain_file(*terrain);
    if (!written) {
        require(!written.error().empty() && written.error().find('\n') == std::string::npos);
        return 0;
    }
    const auto back = kr::assets::read_terrain_file(*written);
    require(back.ok() && back->material_names == terrain->material_names &&
            back->heights == terrain->heights && back->material_map == terrain->material_map);
    return 0;
}
