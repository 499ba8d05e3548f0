#pragma once

#include <vector>

#include "assets/data/mission.h"
#include "assets/data/registry.h"

namespace kr::render::scene {

// A mission's objects as generic records, each group with its members, for
// a scene built straight from the mission file: the objects in order, then
// the objects of every conditional block that takes effect (its second
// `unless` text not empty), added in order to the members of the first
// record named by the block's `add_to` (ASCII case-insensitive, searched
// depth first through each top-level object in turn), or to the top level
// when no record has that name.
std::vector<assets::FieldRecord> flatten_mission_objects(const assets::Mission& mission);

}  // namespace kr::render::scene
