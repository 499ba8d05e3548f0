// Arbitrary bytes as the folder a user types for the earlier game's install,
// among folders the input makes: the input is cut at NUL bytes, the first
// part the typed text (below the home folder, "~/" put before it) and the
// others folders made below home, beside an install whose folders are in
// odd letter case. What is found is an install below home; a refusal is a
// message; a game path looked up in what is found is inside it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "assets/layout.h"
#include "fuzz_require.h"
#include "import/install_lookup.h"
#include "nul_split.h"
#include "scratch_tree.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

constexpr std::size_t kMostFolders = 16;

const fs::path& scratch() {
    static const fs::path dir = kr::fuzz::scratch_path("install_lookup");
    return dir;
}

bool below(const fs::path& path, const fs::path& folder) {
    const std::string text = kr::assets::path_to_text(path.lexically_normal());
    const std::string root = kr::assets::path_to_text(folder.lexically_normal());
    return text.starts_with(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = kr::fuzz::split_at_nul({reinterpret_cast<const char*>(data), size});
    if (parts.empty() || parts[0].find("..") != std::string::npos) {
        return 0;
    }
    const fs::path home = scratch() / "home";
    fs::remove_all(scratch());
    fs::create_directories(home / "Games/Tank/GAME/Data/Missions");
    fs::create_directories(home / "Games/Tank/game/server/SCRIPTS");
    std::ofstream(home / "Games/Tank/game/data/missions.txt") << "not a folder";
    std::ofstream(home / "Games/Tank/GAME/Data/Missions/Lush.mis") << "mission";
    for (std::size_t i = 1; i < parts.size() && i <= kMostFolders; ++i) {
        if (kr::fuzz::makeable_path(parts[i], 200)) {
            std::error_code ec;
            fs::create_directories(home / parts[i], ec);
        }
    }
    const kr::platform::EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME") {
            return kr::assets::path_to_text(home);
        }
        return std::nullopt;
    };
    const auto install = kr::import::find_install("~/" + parts[0], env);
    if (!install) {
        require(!install.error().empty());
        return 0;
    }
    require(kr::import::has_game_dirs(*install) && below(*install, home));
    for (const std::string& part : parts) {
        if (const auto file = kr::import::read_game_file(*install, part)) {
            std::error_code ec;
            // "" and "." name the install folder itself, which exists too.
            require(fs::exists(*file, ec) && below(*file, *install));
        }
    }
    (void)kr::import::read_game_file(*install, "game/data/missions/lush.mis");
    fs::remove_all(scratch());
    return 0;
}
