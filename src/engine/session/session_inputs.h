#pragma once

#include <cstdint>
#include <optional>

#include "engine/session/session_client_id.h"
#include "game/world.h"
#include "game/world_events.h"

// The players' inputs: one move per loaded player each step, fed to its
// tank, with the shooter latency its shots are rewound by.
namespace kr::engine {

struct SessionBlock;
struct SessionClient;

// Where apply_client_inputs finds the players' tanks.
class InputTargets {
public:
    virtual ~InputTargets() = default;
    // True when the map from players to controlled objects is empty.
    virtual bool no_control_objects() = 0;
    // The tank the player controls, when it has one in the world.
    virtual std::optional<game::EntityId> controlled_tank(ClientId id) = 0;
    virtual void apply_input(game::EntityId tank, const game::TankInput& input) = 0;
    // The world's shooter-latency table.
    virtual void clear_shooter_latency() = 0;
    virtual void set_shooter_latency(game::EntityId tank, float ticks) = 0;
};

// Takes one move per loaded player (or repeats its last one) and feeds its
// tank; fills the shooter-latency table.
// The world clock gives the players' input delays, the rewind of their shots.
void apply_client_inputs(SessionBlock& block, InputTargets& targets, std::int64_t world_clock_ms);
// One player's step: the command to use, or nothing while it is not loaded.
// Updates the player's smoothed input delay from its newest clock sample.
std::optional<game::TankInput> next_client_input(SessionClient& client,
                                                 std::int64_t world_clock_ms);

}  // namespace kr::engine
