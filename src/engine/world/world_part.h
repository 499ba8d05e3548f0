#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/world/game.h"
#include "game/world_events.h"
#include "gameplay/health_floor.h"

// The host's world: the running game, the game step's working lists and what
// the host remembers of a world that did not build.
namespace kr::engine {

// The game step's working lists, kept between steps for their storage only.
struct GameStepLists {
    std::vector<game::EntityId> client_tanks;
    std::vector<game::EntityId> dead_at_start;
    // The step's world events, valid only inside the step.
    std::vector<game::WorldEvent> events;
    // The switching power-up spots the health floor weighs.
    std::vector<gameplay::HealthSpot> health_spots;
};

struct WorldPart {
    // The running world, built from the loaded mission.
    std::optional<Game> game;
    GameStepLists game_step_lists;
    // The generation of a loaded mission whose world did not build: not
    // tried again until another mission is loaded.
    std::optional<std::uint32_t> failed_world_generation;
};

}  // namespace kr::engine
