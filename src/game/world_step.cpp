#include "game/world_step.h"

#include "platform/panic.h"

namespace kr::game {

std::vector<WorldEvent> step_world(World& world) {
    platform::panic("unbuilt: step_world");
}

}  // namespace kr::game
