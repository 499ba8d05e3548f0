#pragma once

#include <variant>
#include <vector>

#include "game/world_events.h"

// Picking the events of one kind out of what a step raised, in the order
// they came.
namespace kr::test {

template <typename Event>
std::vector<Event> events_of(const std::vector<game::WorldEvent>& events) {
    std::vector<Event> found;
    for (const game::WorldEvent& event : events) {
        if (const auto* e = std::get_if<Event>(&event)) {
            found.push_back(*e);
        }
    }
    return found;
}

}  // namespace kr::test
