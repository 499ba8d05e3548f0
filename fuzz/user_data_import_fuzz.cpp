// Arbitrary bytes as a user folder left by the earlier game: the input is cut
// at NUL bytes into files, each part's first byte choosing where it lies (an
// earlier script, a user file already made, a legacy copy or a stranger) and
// the rest its text. The first-start import runs over it twice: it never
// fails as a whole, every user file it makes loads, and the second start
// finds nothing left to do (but the second of a script found in two letter
// cases).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/userdata/user_data.h"
#include "fuzz_require.h"
#include "nul_split.h"
#include "scratch_tree.h"
#include "shell/user_dir.h"
#include "shell/user_files.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

constexpr std::array<std::string_view, 16> kPlaces = {
    "game/client/players.cs",
    "game/client/hiscores.cs",
    "game/client/progress.cs",
    "game/client/prefs.cs",
    "game/server/prefs.cs",
    "game/client/config.cs",
    "game/server/banlist.cs",
    "common/server/banlist.cs",
    "players.ron",
    "settings.ron",
    "binds.ron",
    "banlist.ron",
    "legacy/game/client/players.cs",
    "game/client/other.cs",
    "GAME/Client/Players.cs",
    "common/readme.txt",
};

const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path path = kr::fuzz::scratch_path("user_data");
        fs::remove_all(path);
        return path;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path user = scratch() / "user";
    fs::remove_all(scratch());
    fs::create_directories(user);
    std::vector<std::string> placed;
    for (const std::string& part :
         kr::fuzz::split_at_nul({reinterpret_cast<const char*>(data), size})) {
        if (part.empty()) {
            continue;
        }
        const std::string_view place = kPlaces[static_cast<std::uint8_t>(part[0]) % kPlaces.size()];
        placed.emplace_back(place);
        const fs::path path = user / place;
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        std::ofstream(path, std::ios::binary) << part.substr(1);
    }
    (void)kr::engine::import_user_data(user, KR_BUILTIN_DIR);
    const kr::engine::UserDataReport again = kr::engine::import_user_data(user, KR_BUILTIN_DIR);
    // Of a script in two letter cases side by side, each start takes one, and
    // the folder it leaves empty goes with it.
    const bool twins = std::find(placed.begin(), placed.end(), kPlaces[0]) != placed.end() &&
                       std::find(placed.begin(), placed.end(), kPlaces[14]) != placed.end();
    for (const std::string& note : again.notes) {
        require(note.starts_with("kept the directory ") ||
                (twins && (note.starts_with("moved game/client/players.cs ") ||
                           note.starts_with("removed the empty directory "))));
    }
    // What the import wrote reads back; only a file the input put there may not.
    kr::shell::UserDir files(user);
    const kr::shell::UserFiles loaded = kr::shell::load_user_files(files);
    require(loaded.report.imported.empty());
    for (const std::string& unreadable : loaded.report.unreadable) {
        require(std::find(placed.begin(), placed.end(), unreadable) != placed.end());
    }
    fs::remove_all(scratch());
    return 0;
}
