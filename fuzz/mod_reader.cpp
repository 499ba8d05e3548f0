// Arbitrary bytes as a mod folder: up to the first zero byte the manifest,
// after it (when there is one) a rules file under data/, beside a texture
// that is always there. Reading the folder always gives a mod; what it says
// about itself follows from the files, and reading it again gives the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "assets/mod_manifest.h"
#include "assets/mods.h"
#include "fuzz_require.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out));
}

// One folder for the whole process; every input rewrites its files.
const fs::path& mod_folder() {
    static const fs::path folder = [] {
        std::string base = (fs::temp_directory_path() / "kr_fuzz_mod_XXXXXX").string();
        require(mkdtemp(base.data()) != nullptr);
        const fs::path dir = fs::path(base) / "quartermaster";
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "textures");
        write_file(dir / "textures" / "hull.png", "not a picture");
        return dir;
    }();
    return folder;
}

bool trimmed(const std::string& text) {
    return kr::ron::trim_white_space(text) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string_view manifest = input.substr(0, zero);
    const bool has_rules = zero != std::string_view::npos;
    const fs::path& folder = mod_folder();
    write_file(folder / "mod.ron", manifest);
    std::error_code ec;
    fs::remove(folder / "data" / "rules.ron", ec);
    if (has_rules) {
        write_file(folder / "data" / "rules.ron", input.substr(zero + 1));
    }

    const auto mod = kr::assets::read_mod(folder);
    require(mod.has_value());
    require(mod->id == "quartermaster" && mod->dir == folder);
    require(!mod->name.empty() && trimmed(mod->name) && trimmed(mod->version) &&
            trimmed(mod->author) && trimmed(mod->description));
    require(mod->files.size() == (has_rules ? 2u : 1u));
    for (const std::string& message : mod->messages) {
        require(!message.empty());
    }
    // Rules content always counts, whatever the manifest claims; a cosmetic
    // mod has no fingerprint.
    require(!has_rules || mod->affects_gameplay);
    require(mod->affects_gameplay == (mod->fingerprint != 0));

    // A manifest that reads is taken as written and draws no complaint,
    // unless it calls a mod with rules cosmetic.
    if (kr::is_valid_utf8(manifest)) {
        if (const auto parsed = kr::assets::parse_mod_file(manifest); parsed.ok()) {
            const std::string name(kr::ron::trim_white_space(parsed->name));
            require(mod->name == (name.empty() ? mod->id : name));
            require(mod->example == parsed->example);
            const bool contradicted = has_rules && parsed->affects_gameplay == false;
            require(mod->messages.size() == (contradicted ? 1u : 0u));
        }
    } else {
        require(mod->messages.size() == 1 && mod->name == mod->id);
    }

    require(kr::assets::read_mod(folder) == mod);
    return 0;
}
