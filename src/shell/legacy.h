#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/user_dir_files.h"
#include "shell/vars.h"

// The earlier game kept its preferences, players, progress and high scores as
// scripts of global assignments, one a line: $name = value;. These routines
// read such a script into a settings store under this game's dotted keys, and
// fetch the scripts for the first-start import.
namespace kr::shell {

// An earlier variable name, "$" included, and the key it is stored under.
struct LegacyKeyRow {
    std::string_view name;
    std::string_view key;
};

// A name prefix (matched ignoring ASCII case) and what replaces it in the key.
struct LegacyPrefix {
    std::string_view prefix;
    std::string_view key_prefix;
};

// A section of the earlier preferences (matched ignoring ASCII case) and the
// section of the key; most keep their name.
struct LegacySection {
    std::string_view name;
    std::string_view key_section;
};

// The 114 names whose key is fixed, in ascending order ignoring ASCII case.
std::span<const LegacyKeyRow> legacy_key_table();
// The 19 sections the generic rule knows.
std::span<const LegacySection> legacy_section_table();

// The key of an earlier variable name (with its "$"): the table, then the
// copy-rest prefixes, then the numbered prefixes, then the generic rule.
// Nothing for a name this game has no use for.
std::optional<std::string> map_legacy_key(std::string_view name);

// The generic rule alone: $pref:: followed by "::"-separated parts of ASCII
// letters, digits and "_" becomes section.field_in_snake_case, the section
// from the section table or "misc." with the first part folded into the field.
std::optional<std::string> legacy_generic_key(std::string_view name);

// Reads an already decoded script. Lines that assign a mapped name are stored
// in order (a later line for the same key replaces the value, the key keeping
// its first spelling); every other line is skipped without a word. A quoted
// value is a Text with its escapes resolved; an unquoted one is an Int when it
// is a 32-bit decimal, a Float when it is made only of number characters, and
// a Text as written otherwise.
Vars parse_legacy_script_vars(std::string_view text);

// One text per name, in order: the file's bytes decoded as Latin-1, or nothing
// when the file is absent or unreadable.
std::vector<std::optional<std::string>> read_legacy_texts(const std::vector<std::string>& names,
                                                          const UserDirFiles& files);
inline std::vector<std::optional<std::string>> read_legacy_candidates(
    const UserDirFiles& files, const std::vector<std::string>& names) {
    return read_legacy_texts(names, files);
}

// The names among the first `n` whose text was found, in order; names and
// texts are paired by position as far as the shorter list goes.
std::vector<std::string> found_legacy_sources(const std::vector<std::string>& names,
                                              const std::vector<std::optional<std::string>>& texts,
                                              std::size_t n);
// The names whose text was found, in order.
std::vector<std::string> names_of_found_files(const std::vector<std::string>& names,
                                              const std::vector<std::optional<std::string>>& texts);

}  // namespace kr::shell
