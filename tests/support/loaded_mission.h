#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "assets/data/mission.h"
#include "assets/data/mission_flat.h"
#include "assets/data/registry.h"
#include "engine/world/game.h"
#include "platform/ascii.h"

// The host's loaded mission made from a parsed mission file, for tests that
// build a world without a host: every top-level object is numbered 1, 2, 3,
// ... in pre-order (an object before its members), the last top-level object
// named "MissionGroup" (ASCII case ignored) becomes the group, and its tree
// is listed in pre-order with the numbers. Conditional blocks are not
// applied.
namespace kr::test {

namespace loaded_mission_detail {

inline void number_tree(const assets::FieldRecord& record, std::uint32_t& counter,
                        std::vector<std::pair<std::uint32_t, assets::FieldRecord>>& out) {
    ++counter;
    assets::FieldRecord copy = record;
    copy.children.clear();
    out.emplace_back(counter, std::move(copy));
    for (const assets::FieldRecord& child : record.children) {
        number_tree(child, counter, out);
    }
}

}  // namespace loaded_mission_detail

// None when the mission has no top-level "MissionGroup".
inline std::optional<engine::LoadedMission> loaded_mission_from(const assets::Mission& mission,
                                                                std::uint32_t generation = 1) {
    std::uint32_t counter = 0;
    std::optional<engine::LoadedMission> found;
    for (const assets::MissionObject& object : mission.objects) {
        const assets::FieldRecord record = assets::mission_object_to_generic(object);
        std::vector<std::pair<std::uint32_t, assets::FieldRecord>> numbered;
        loaded_mission_detail::number_tree(record, counter, numbered);
        if (equals_ignore_ascii_case(record.name, "MissionGroup")) {
            engine::LoadedMission loaded;
            loaded.group_number = numbered.front().first;
            loaded.objects = std::move(numbered);
            loaded.group = record;
            loaded.generation = generation;
            found = std::move(loaded);
        }
    }
    return found;
}

// The loaded mission of a mission text; none when it does not parse or has
// no "MissionGroup".
inline std::optional<engine::LoadedMission> loaded_mission_from_text(std::string_view text,
                                                                     std::uint32_t generation = 1) {
    const Result<assets::Mission> mission = assets::parse_mission(text);
    if (!mission.ok()) {
        return std::nullopt;
    }
    return loaded_mission_from(*mission, generation);
}

// A loaded mission of the given records, as if they were the members of a
// "MissionGroup" numbered 1: the group first, then the records in order.
inline engine::LoadedMission loaded_mission_of(std::vector<assets::FieldRecord> members,
                                               std::uint32_t generation = 1) {
    engine::LoadedMission loaded;
    loaded.group.class_name = "Group";
    loaded.group.name = "MissionGroup";
    loaded.group.children = std::move(members);
    loaded.group_number = 1;
    loaded.generation = generation;
    std::uint32_t counter = 0;
    loaded_mission_detail::number_tree(loaded.group, counter, loaded.objects);
    return loaded;
}

}  // namespace kr::test
