#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/field_list.h"

namespace kr::assets {

// A definition or mission object of a class that no typed record models,
// kept whole so that nothing of the converted source is lost: the registry,
// the rules and the scene still find its fields by name. It is the content of
// the catch-all alternative `Other` of `Def`, `ClientObject` and
// `MissionObject`.
struct Generic {
    static constexpr std::string_view kTypeName = "Generic";

    // Written `class` in the data files. Held in its own letter case; it may
    // be any text, also a typed kind's name (the import makes such records
    // when the datablock flag does not fit the kind). The only required
    // field when read.
    std::string class_name;
    std::string name;
    std::optional<std::string> parent;
    // The source declared the record as a datablock; decides how the record
    // merges when it is registered.
    bool def = false;
    // Every source assignment in order, numbers included as plain text. Keys
    // need not differ when read; records built by the import have distinct
    // keys.
    FieldList fields;

    bool operator==(const Generic&) const = default;
};

}  // namespace kr::assets
