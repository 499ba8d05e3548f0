#pragma once

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "game/world_events.h"
#include "gameplay/kill_stats.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// A world step names entities by world handles; the rules work with object
// ids. The step's events that the rules act on are re-keyed here and handed
// to the rules that act on them.
namespace kr::gameplay {

struct HostHooks;

namespace object_event {

struct KilledTank {
    ObjectId tank = 0;
    std::optional<ObjectId> attacker;
    bool operator==(const KilledTank&) const = default;
};
struct Removed {
    ObjectId tank = 0;
    bool operator==(const Removed&) const = default;
};
struct PowerUpEntered {
    ObjectId object = 0;
    ObjectId tank = 0;
    std::string name;
    bool operator==(const PowerUpEntered&) const = default;
};
struct PowerUpLeft {
    ObjectId object = 0;
    ObjectId tank = 0;
    std::string name;
    bool operator==(const PowerUpLeft&) const = default;
};
struct FlagOutOfBounds {
    ObjectId flag = 0;
    bool operator==(const FlagOutOfBounds&) const = default;
};

}  // namespace object_event

using ObjectEvent =
    std::variant<object_event::KilledTank, object_event::Removed, object_event::PowerUpEntered,
                 object_event::PowerUpLeft, object_event::FlagOutOfBounds>;

// None for an event the rules do not act on and for one whose objects the
// registry does not know; an unknown attacker only drops the attacker.
std::optional<ObjectEvent> translate_world_event(const ObjectRegistry& registry,
                                                 const game::WorldEvent& event);

// The translated events, in step order.
std::vector<ObjectEvent> translate_world_events_for_rules(const ObjectRegistry& registry,
                                                          std::span<const game::WorldEvent> events);

// The step's damage and kill reports for the statistics: a hit by another
// known tank (heals do not count), and every destroyed known tank, with its
// killer when the killer is known.
std::vector<HostEvent> host_events_of_step(const ObjectRegistry& registry,
                                           std::span<const game::WorldEvent> events);

void clear_object_changes(std::unordered_map<ObjectId, std::vector<std::string>>& changes);

// Everything the rules do after one world step: the statistics first, then
// each destroyed tank, entered power-up, lost ball and departed tank in step
// order. `now` is the world's clock in milliseconds.
void handle_step_events(ServerState& state, HostHooks& host, const ObjectRegistry& registry,
                        std::span<const game::WorldEvent> events, std::uint64_t now);

}  // namespace kr::gameplay
