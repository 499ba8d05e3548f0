// Arbitrary bytes as the shell's small texts, the first byte choosing which:
// a resolution text (the strict reading, when it reads, written back with
// single blanks reads the same, and agrees with the lenient one), a map
// rotation and a mission glob (a pattern matches itself when it has no wild
// card, and a lone star matches everything), a rotation's number fields, or
// one of the earlier game's scripts on disk (read as its Latin-1 text: UTF-8
// with one character a byte).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/layout.h"
#include "fuzz_require.h"
#include "nul_split.h"
#include "platform/utf8.h"
#include "scratch_tree.h"
#include "shell/legacy.h"
#include "shell/mission_lists.h"
#include "shell/setting_text.h"
#include "shell/user_dir.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

void read_resolution(std::string_view text) {
    const std::vector<std::uint32_t> lenient = kr::shell::parse_resolution_text(text);
    const auto strict = kr::shell::parse_blank_separated_numbers(text);
    if (!strict) {
        return;
    }
    std::string again;
    for (const std::uint32_t number : *strict) {
        again += (again.empty() ? "" : " ") + std::to_string(number);
    }
    const auto back = kr::shell::parse_blank_separated_numbers(again);
    require(back && *back == *strict);
    if (!strict->empty()) {
        require(lenient == *strict);
    }
}

void read_mission_list(std::string_view text) {
    for (const std::string& piece : kr::shell::split_map_rotation(text)) {
        require(!piece.empty() && piece.find_first_of(", \t\r\n") == std::string::npos);
    }
    const std::vector<std::string> parts = kr::fuzz::split_at_nul(text);
    const std::string pattern = parts.empty() ? std::string() : parts.front();
    for (const std::string& path : parts) {
        (void)kr::shell::glob_match(pattern, path);
        require(kr::shell::glob_match("*", path));
        if (path.find_first_of("*?") == std::string::npos) {
            require(kr::shell::glob_match(path, path));
        }
    }
    const auto ids = kr::shell::mission_ids_of_paths(parts);
    require(ids.size() == parts.size());
    for (const std::string& id : ids) {
        require(id.find('/') == std::string::npos);
    }
}

void read_number_fields(std::string_view text) {
    if (text.empty()) {
        return;
    }
    const auto fields = kr::shell::parse_f64_fields(text.substr(1), text[0]);
    require(fields.size() ==
            static_cast<std::size_t>(std::count(text.begin() + 1, text.end(), text[0])) + 1);
}

void read_legacy_file(std::string_view bytes) {
    static const fs::path dir = kr::fuzz::scratch_path("shell_texts");
    fs::create_directories(dir / "game/client");
    std::ofstream(dir / "game/client/prefs.cs", std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const kr::shell::UserDir files(dir);
    const auto texts =
        kr::shell::read_legacy_texts({"game/client/prefs.cs", "game/server/prefs.cs"}, files);
    require(texts.size() == 2 && texts[0] && !texts[1]);
    require(kr::is_valid_utf8(*texts[0]) && *texts[0] == kr::assets::latin1_to_string(bytes));
    (void)kr::shell::parse_legacy_script_vars(*texts[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            read_resolution(rest);
            break;
        case 1:
            read_mission_list(rest);
            break;
        case 2:
            read_number_fields(rest);
            break;
        default:
            read_legacy_file(rest);
            break;
    }
    return 0;
}
