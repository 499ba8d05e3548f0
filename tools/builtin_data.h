#pragma once

// Shared steps of the generator of the program's own data files: each file
// has a maker of its own (builtin_<file>.cpp), all called by main.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>
#include "assets/data/def_fields.h"
#include "assets/data/def_writer.h"
#include "assets/data/defs.h"
#include "assets/number_text.h"

namespace kr::assets::builtin {

using Values = std::initializer_list<std::pair<std::string_view, std::string_view>>;

[[noreturn]] inline void die(const std::string& message) {
    std::fprintf(stderr, "make_builtin_data: %s\n", message.c_str());
    std::exit(1);
}

// Sets one field of a record by its name; the slot decides whether the value
// is a text or a number.
template <typename R>
void set(R& record, std::string_view name, std::string_view value) {
    for (const auto& spec : FieldTable<R>::fields) {
        if (spec.name != name) {
            continue;
        }
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<T, std::string> ||
                              std::is_same_v<T, std::optional<std::string>>) {
                    record.*member = std::string(value);
                } else if constexpr (std::is_same_v<T, std::optional<NumberText>>) {
                    auto number = check_number_text(value);
                    if (!number) {
                        die("not a number: " + std::string(value));
                    }
                    record.*member = *number;
                } else {
                    die("no table value form for field " + std::string(name));
                }
            },
            spec.slot);
        return;
    }
    die("unknown field " + std::string(name));
}

template <typename R>
R make(Values values) {
    R record;
    for (const auto& [name, value] : values) {
        set(record, name, value);
    }
    return record;
}

// Writes a finished file text, or stops the generator with the writer's error.
inline void write_text_file(const std::filesystem::path& path, const Result<std::string>& text) {
    if (!text.ok()) {
        die(path.string() + ": " + text.error());
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << *text;
    if (!out.flush()) {
        die(path.string() + ": cannot write");
    }
    std::printf("%s: %zu bytes\n", path.string().c_str(), text->size());
}

inline void write_file(const std::filesystem::path& path, const std::vector<Def>& defs,
                       const DefListLayout& layout) {
    write_text_file(path, write_def_list(defs, layout));
}

void make_tanks(const std::filesystem::path& dir);
void make_weapons(const std::filesystem::path& dir);
void make_sounds(const std::filesystem::path& dir);
void make_effects(const std::filesystem::path& dir);
void make_ai(const std::filesystem::path& dir);
void make_pickups(const std::filesystem::path& dir);
void make_map_objects(const std::filesystem::path& dir);
void make_markers(const std::filesystem::path& dir);
void make_cameras(const std::filesystem::path& dir);
void make_campaign(const std::filesystem::path& dir);
void make_binds(const std::filesystem::path& dir);
// The window icon, ui/window_icon.png (not one of the carried asset files).
void make_window_icon(const std::filesystem::path& dir);
// The menu's logo, art/logo.png (carried by the menu, not an asset file).
void make_logo(const std::filesystem::path& dir);

}  // namespace kr::assets::builtin
