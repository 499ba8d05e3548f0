// Arbitrary bytes as a text file of the asset root, read through the mod
// overlay: valid UTF-8 comes back exactly, anything else is refused with an
// error that names the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "assets/mod_overlay.h"
#include "fuzz_require.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

// One file for the whole process; every input rewrites it.
const fs::path& text_path() {
    static const fs::path path = [] {
        std::string base = (fs::temp_directory_path() / "kr_fuzz_text_XXXXXX").string();
        require(mkdtemp(base.data()) != nullptr);
        return fs::path(base) / "tanks.ron";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path& path = text_path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        require(static_cast<bool>(out));
    }
    const auto text = kr::assets::read_overlaid_text(path);
    if (kr::is_valid_utf8(input)) {
        require(text.ok() && text->text == input && text->path == path);
    } else {
        require(!text.ok());
        const std::string prefix = path.string() + ": ";
        require(text.error().size() > prefix.size() && text.error().starts_with(prefix));
        require(text.error().find('\n') == std::string::npos);
    }
    return 0;
}
