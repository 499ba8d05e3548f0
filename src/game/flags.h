#pragma once

#include <cstddef>
#include <optional>

#include "game/vec.h"
#include "game/world.h"

// Flags and the ball: carried on a tank, or free to fall, bounce off the
// terrain and the static meshes, rest, be kicked loose and leave the area.
namespace kr::game {

// The flag's parameters, or the defaults for a flag without a record: every
// stage treats a missing record alike.
const FlagParams& flag_params_or_default(const FlagState& flag);

EntityId add_flag(World& world, SharedFlagParams params, const Vec3& position);
void place_flag(World& world, EntityId id, const Vec3& position);
void set_flag_owner(World& world, EntityId id, std::optional<EntityId> owner);

// The tank lets go of the flag it carries, if any, where it is: its
// carried_flag is cleared and the flag released as release_flag does.
void drop_tank_flag(World& world, Tank& tank);
// Releases a carried flag from its carrier and queues FlagDropped.
void drop_carried_flag(World& world, EntityId flag);
// Releases the flag with `tank` as its last carrier and queues FlagDropped,
// even when no flag has the id; the tank's carried_flag is the caller's.
void release_flag(World& world, EntityId flag, EntityId tank);
// The release itself: not carried, not at rest, barred to the tank for 30
// steps.
void release_flag_state(FlagState& flag, EntityId tank);

// The tank takes the flag at that index, from its carrier if it has one.
void pick_up_flag(World& world, std::size_t flag_index, Tank& tank);

// The step of the flag at that index (the world step's phase 4).
void step_flag(World& world, std::size_t index);

}  // namespace kr::game
