#pragma once

#include <vector>

#include "game/world.h"

// One 32 ms step of the whole world.
namespace kr::game {

// The events queued since the last call, then this step's, in the order they
// were raised; the clock advances by 32.
std::vector<WorldEvent> step_world(World& world);

}  // namespace kr::game
