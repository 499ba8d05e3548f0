#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "ron/error.h"
#include "ron/reader.h"

// mod.ron: how a mod's author describes the mod. Every field may be left out;
// a mod without a manifest is known by its folder's name.
namespace kr::assets {

struct ModFile {
    std::string name;
    std::string version;
    std::string author;
    std::string description;
    // The author's statement whether everyone in a network game needs the
    // mod; unset when the manifest says nothing, which is not the same as
    // false.
    std::optional<bool> affects_gameplay;
    bool example = false;

    bool operator==(const ModFile&) const = default;
};

// One `ModFile` record at the reader's position, optionally named "ModFile"
// before its parentheses. A field the record does not have, a field given
// twice or a malformed value fails the whole record.
ron::ReadResult<ModFile> read_mod_file_struct(ron::Reader& reader);

// The whole text of a mod.ron: the head's attributes, the record, and only
// blanks and comments after it, read with "implicit_some" and
// "unwrap_variant_newtypes" on and a nesting limit of 128.
kr::Result<ModFile, ron::Error> parse_mod_file(std::string_view text);

}  // namespace kr::assets
