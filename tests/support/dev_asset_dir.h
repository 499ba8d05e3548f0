#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

// The development asset set as tools/content/dev_asset_dir.sh lays it out:
// the built-in files with the stand-ins over them. Needs KR_BUILTIN_DIR and
// KR_DEV_ASSETS_DIR from the test program's build.
namespace kr::test {

// A fresh folder for one test suite, named after the suite and the process
// so that parallel runs never share one, with the asset set laid out in
// `assets_below` (the folder itself when empty). Gives the folder.
inline std::filesystem::path make_dev_asset_dir(std::string_view suite,
                                                const std::filesystem::path& assets_below = {}) {
    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() /
        ("kr_" + std::string(suite) + "_" + std::to_string(static_cast<long>(::getpid())));
    fs::remove_all(root);
    const fs::path assets = assets_below.empty() ? root : root / assets_below;
    fs::create_directories(assets);
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(KR_BUILTIN_DIR, assets, options);
    fs::copy(KR_DEV_ASSETS_DIR, assets, options);
    return root;
}

inline void remove_dev_asset_dir(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace kr::test
