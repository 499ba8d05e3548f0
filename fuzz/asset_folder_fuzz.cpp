// Arbitrary bytes as a folder tree of the earlier game's data: the input is
// cut at NUL bytes into relative paths, each made as a file (or, ending in
// "/", as a folder) in a scratch folder. The file index over the tree lists
// every file under its own key and finds it by any letter case; each path is
// then looked up as a texture name and as an image path, and what either
// finds is a file of the tree with an image extension (a texture's in the
// folder named, whatever its letter case).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/file_index.h"
#include "assets/layout.h"
#include "fuzz_require.h"
#include "nul_split.h"
#include "platform/ascii.h"
#include "platform/utf8.h"
#include "render/textures/texture_caches.h"
#include "scratch_tree.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

constexpr std::size_t kMostPaths = 32;
constexpr std::size_t kMostPathBytes = 200;
constexpr std::array<std::string_view, 1> kSkip = {"legacy"};

const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path path = kr::fuzz::scratch_path("asset_folder");
        fs::remove_all(path);
        return path;
    }();
    return dir;
}

// Names that are not UTF-8 are left out: the index spells them with
// replacement characters, under which they cannot be opened.
bool makeable(std::string_view path) {
    return kr::fuzz::makeable_path(path, kMostPathBytes) && kr::is_valid_utf8(path);
}

// By the name's end, since a file named ".png" has no extension of its own.
bool has_image_extension(const fs::path& path) {
    const std::string name = kr::assets::path_to_text(path.filename());
    return kr::ends_with_ignore_ascii_case(name, ".png") ||
           kr::ends_with_ignore_ascii_case(name, ".jpg") ||
           kr::ends_with_ignore_ascii_case(name, ".bmp") ||
           kr::ends_with_ignore_ascii_case(name, ".gif");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path root = scratch() / "root";
    fs::remove_all(scratch());
    fs::create_directories(root);
    std::vector<std::string> paths;
    for (std::string& part : kr::fuzz::split_at_nul({reinterpret_cast<const char*>(data), size})) {
        if (paths.size() == kMostPaths) {
            break;
        }
        const bool folder = part.ends_with('/');
        if (folder) {
            part.pop_back();
        }
        if (!makeable(part)) {
            continue;
        }
        std::error_code ec;
        const fs::path path = root / part;
        if (folder) {
            fs::create_directories(path, ec);
        } else {
            fs::create_directories(path.parent_path(), ec);
            std::ofstream(path) << part;
        }
        paths.push_back(part);
    }

    kr::assets::FileIndex index;
    kr::assets::build_file_index(root, root, kSkip, index);
    for (const auto& [key, spelled] : index) {
        require(key == kr::assets::file_index_key(spelled));
        require(fs::is_regular_file(fs::symlink_status(root / spelled)));
        require(!kr::equals_ignore_ascii_case(spelled.substr(0, spelled.find('/')), "legacy"));
    }
    for (const std::string& path : paths) {
        const std::optional<std::string> found = kr::assets::find_indexed_file(index, path);
        std::error_code ec;
        if (fs::is_regular_file(root / path, ec) &&
            !kr::equals_ignore_ascii_case(path.substr(0, path.find('/')), "legacy")) {
            require(found &&
                    kr::assets::file_index_key(*found) == kr::assets::file_index_key(path));
        }
        if (found) {
            require(fs::is_regular_file(root / *found, ec));
        }

        const fs::path name = root / path;
        if (const auto image = kr::assets::resolve_image_path(name)) {
            require(has_image_extension(*image) && fs::is_regular_file(*image, ec));
        }
        const fs::path folder = name.parent_path();
        if (const auto texture =
                kr::render::split_texture_name(folder, kr::assets::path_to_text(name.filename()))) {
            require(has_image_extension(*texture) && fs::is_regular_file(*texture, ec));
            // The folder is found in any letter case too.
            require(kr::to_ascii_lower(kr::assets::path_to_text(texture->parent_path())) ==
                    kr::to_ascii_lower(kr::assets::path_to_text(folder)));
        }
    }
    fs::remove_all(scratch());
    return 0;
}
