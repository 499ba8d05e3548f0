#include "assets/layout.h"

#include <algorithm>

#include "platform/ascii.h"
#include "ron/reader.h"

namespace kr::assets {

std::string latin1_to_string(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80) {
            out += byte;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::optional<std::string> normalize_mission_path(std::string_view text) {
    std::string path(ron::trim_white_space(text));
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string_view rest = path;
    while (rest.starts_with("./")) {
        rest.remove_prefix(2);
    }
    while (rest.starts_with('/')) {
        rest.remove_prefix(1);
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    if (starts_with_ignore_ascii_case(rest, "game/data/missions/")) {
        rest.remove_prefix(19);
    } else if (starts_with_ignore_ascii_case(rest, "~/data/missions/")) {
        rest.remove_prefix(16);
    } else {
        return std::nullopt;
    }
    if (rest.ends_with(".mis") || rest.ends_with(".MIS")) {
        rest.remove_suffix(4);
    }
    if (rest.empty() || rest.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    return "missions/" + to_ascii_lower(rest) + ".ron";
}

}  // namespace kr::assets
