#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/flat_field.h"
#include "assets/data/mission.h"
#include "assets/data/mission_object.h"
#include "assets/data/registry.h"

// Mission objects in the untyped view the rest of the system reads them
// through, as it reads definitions: a class, a name, an optional parent and
// ordered (key, value) texts, searched with find_field_value.
namespace kr::assets {

// The typed fields that are present, in declaration order and as written
// (tuples as their numbers joined by single blanks), then the `extra` pairs
// in their order; `name`, `parent` and a group's children are no entries.
// An `Other` gives its generic fields.
std::vector<FlatField> flatten_mission_object(const MissionObject& object);

// None for a group, the generic record's parent for an `Other`, else the
// object's own.
std::optional<std::string> mission_object_parent(const MissionObject& object);

// The object as a record of the variant's class (an `Other`'s own class),
// its flattened fields and, for a group, its children converted alike. Only
// an `Other` carries a definition flag, its own.
FieldRecord mission_object_to_generic(const MissionObject& object);

// The first record of the tree, depth first and each record before its
// children, whose name equals `name` ignoring ASCII case; names are not
// trimmed.
const FieldRecord* find_mission_object_by_name(const FieldRecord& root, std::string_view name);

// The mission's objects as generic records with its conditional blocks
// applied: each block whose second `unless` text is not empty adds its
// objects, in order, to the children of the first object named `add_to`
// (searched through each top-level tree in turn), or to the top level when
// none is. A block with an empty second text adds nothing.
std::vector<FieldRecord> flatten_mission_objects(const Mission& mission);

}  // namespace kr::assets
