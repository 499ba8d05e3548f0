#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "game/object_events.h"
#include "game/world.h"
#include "game/world_events.h"

// The server's side of the step's object events: what each step's world
// events become for the remote clients, and the projectiles they have been
// told of.
namespace kr::engine {

struct Game;

// One object event with the step number it goes out with.
struct PendingObjectEvent {
    std::uint32_t tick = 0;
    game::NetObjectEvent event;
    bool operator==(const PendingObjectEvent&) const = default;
};

struct ServerReplication {
    // Appended by each step, emptied by the send pass once every ready
    // client has its copy.
    std::vector<PendingObjectEvent> pending_object_events;
    // The projectiles that were live at the last translation, ascending:
    // a step looks each live one up, and a sorted list answers that without
    // hashing.
    std::vector<game::EntityId> announced_projectiles;
    // The game those projectiles belong to and its clock at that call: a
    // new world numbers its projectiles from 1 again, and its clock starts
    // again where one world's clock only ever advances.
    std::optional<std::uint32_t> world_generation;
    std::optional<std::int64_t> world_clock_ms;
    // A step's working lists, kept between steps only for their storage:
    // the shot count of each tank that fired, and the live projectiles.
    std::vector<std::pair<game::EntityId, std::uint32_t>> shot_numbers;
    std::vector<game::EntityId> live_projectiles;
    // The projectiles thrown as brains in the step, each with the place of
    // its last BrainEjected among the step's events.
    std::vector<std::pair<game::EntityId, std::size_t>> ejected_brains;
};

// Appends the step's object events: a ProjectileSpawned for every live
// projectile not yet announced (step S + 1), then one event for each world
// event a client shows (step S, a bounce S + 1), where S is the step that
// ended at the world's clock. The announced set becomes the live projectiles.
void translate_world_events(ServerReplication& replication, const game::World& world,
                            std::span<const game::WorldEvent> events);

// The game step's call: forgets the announcements of an earlier game's world,
// then translates the step of this one.
void translate_game_events(ServerReplication& replication, const Game& game,
                           std::span<const game::WorldEvent> events);

}  // namespace kr::engine
