#include "game/flags.h"

#include "platform/panic.h"

namespace kr::game {

EntityId add_flag(World& world, SharedFlagParams params, const Vec3& position) {
    platform::panic("unbuilt: add_flag");
}

void place_flag(World& world, EntityId id, const Vec3& position) {
    platform::panic("unbuilt: place_flag");
}

void set_flag_owner(World& world, EntityId id, std::optional<EntityId> owner) {
    platform::panic("unbuilt: set_flag_owner");
}

void drop_carried_flag(World& world, EntityId flag) {
    platform::panic("unbuilt: drop_carried_flag");
}

void release_flag(World& world, EntityId flag, EntityId tank) {
    platform::panic("unbuilt: release_flag");
}

void release_flag_state(FlagState& flag, EntityId tank) {
    platform::panic("unbuilt: release_flag_state");
}

void pick_up_flag(World& world, std::size_t flag_index, Tank& tank) {
    platform::panic("unbuilt: pick_up_flag");
}

void step_flag(World& world, std::size_t index) {
    platform::panic("unbuilt: step_flag");
}

}  // namespace kr::game
