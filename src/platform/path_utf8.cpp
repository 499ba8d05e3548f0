#include "platform/path_utf8.h"

#include "platform/utf8.h"

namespace kr::platform {

namespace fs = std::filesystem;

std::string path_to_text(const fs::path& path) {
#ifdef _WIN32
    // Names are UTF-16 here; a lone surrogate is the one thing that is not
    // text.
    return utf8_from_wide(path.native());
#else
    return to_valid_utf8(path.native());
#endif
}

fs::path text_to_path(std::string_view text) {
#ifdef _WIN32
    return fs::path(std::u8string(text.begin(), text.end()));
#else
    return fs::path(std::string(text));
#endif
}

std::optional<std::string> unicode_path_text(const fs::path& path) {
#ifdef _WIN32
    const std::wstring& units = path.native();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const wchar_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return std::nullopt;
        }
    }
    return path_to_text(path);
#else
    if (!is_valid_utf8(path.native())) {
        return std::nullopt;
    }
    return path.native();
#endif
}

}  // namespace kr::platform
