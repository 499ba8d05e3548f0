// Arbitrary bytes as the names of the enabled mods, cut at every NUL byte,
// saved into settings.ron by the settings writer and read at host creation
// as the host reads them, beside two installed mods. Every name that is
// valid text comes back as written; the mods taken are installed ones, each
// once and in the order the names give them; the console lines of the
// selection break only where an enabled name holds a line break.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/userdata/asset_setup.h"
#include "fuzz_require.h"
#include "nul_split.h"
#include "platform/ascii.h"
#include "platform/utf8.h"
#include "shell/settings_file.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

struct Folders {
    fs::path user;
    std::vector<fs::path> mods;
};

// One user folder for the whole process, whose settings every input
// rewrites, and a mods folder with a cosmetic mod and one with rules.
const Folders& folders() {
    static const Folders made = [] {
        std::string base = (fs::temp_directory_path() / "kr_fuzz_enabled_XXXXXX").string();
        require(mkdtemp(base.data()) != nullptr);
        Folders f;
        f.user = fs::path(base) / "user";
        const fs::path mods = f.user / "mods";
        fs::create_directories(mods / "paint" / "textures");
        std::ofstream(mods / "paint" / "mod.ron") << "(name: \"Paint\", version: \"1.0\")";
        std::ofstream(mods / "paint" / "textures" / "hull.png") << "not a picture";
        fs::create_directories(mods / "Heavy" / "data");
        std::ofstream(mods / "Heavy" / "data" / "tanks.ron") << "[]";
        f.mods.push_back(mods);
        return f;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> names = kr::fuzz::split_at_nul(text);
    const Folders& f = folders();
    kr::shell::Settings settings;
    settings.mods.enabled = names;
    kr::shell::SettingsFile file(f.user / kr::shell::kSettingsFileName);
    const auto saved = file.save(settings);
    require(saved.ok());

    const std::vector<std::string> read = kr::engine::read_enabled_mod_names(f.user);
    const bool all_text =
        std::all_of(names.begin(), names.end(), [](const auto& n) { return kr::is_valid_utf8(n); });
    require(!all_text || read == names);

    const kr::engine::EnabledMods enabled = kr::engine::load_enabled_mods(f.user, f.mods);
    std::size_t last = 0;
    for (std::size_t i = 0; i < enabled.mods.size(); ++i) {
        const kr::assets::ModRecord& mod = enabled.mods[i];
        require(mod.id == "paint" || mod.id == "Heavy");
        for (std::size_t j = 0; j < i; ++j) {
            require(enabled.mods[j].id != mod.id);
        }
        const auto named = std::find_if(read.begin(), read.end(), [&](const std::string& n) {
            return kr::equals_ignore_ascii_case(n, mod.id);
        });
        require(named != read.end());
        const auto at = static_cast<std::size_t>(named - read.begin());
        require(i == 0 || at > last);
        last = at;
    }
    // The lines name what the user's own files name: a line breaks only
    // where an enabled name does.
    const bool names_break = std::any_of(read.begin(), read.end(), [](const std::string& n) {
        return n.find_first_of("\r\n") != std::string::npos;
    });
    for (const std::string& line : enabled.lines) {
        require(line.starts_with("mod: "));
        require(names_break || line.find_first_of("\r\n") == std::string::npos);
    }
    return 0;
}
