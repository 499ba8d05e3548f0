#pragma once

#include <string>
#include <string_view>

#include "engine/world/game.h"
#include "game/params.h"
#include "gameplay/object_registry.h"

// The running game's objects addressed by their object id from outside the
// world: the rules' hooks, the client's snapshot application and prediction,
// and the event sounds. An id the registry does not hold is no error: the
// changes do nothing and the reading gives an empty text.
namespace kr::engine {

// The shared parameters of the projectile definition of that name (ASCII
// letter case ignored), built once per game with the half height of a .dts
// resource's box; none, now and for the rest of the game, for a name that is
// not a ProjectileDef.
game::SharedProjectileParams cached_projectile_params(Game& game, std::string_view name);

// The name as the fields store's record of it spells it, else the name as
// given: what the object registry keeps as an object's definition.
std::string canonical_def_name(const game::FieldsStore& fields, std::string_view name);

// The shared parameters of the tank definition of that name (ASCII letter
// case ignored), built once per game with the death sequences of its shape
// when that loads; none for a name that is not a TankDef, which is not kept.
game::SharedTankParams cached_tank_params(Game& game, std::string_view def_name);

// Whether the tank definition's shape loaded when its parameters were built
// (cached_tank_params first builds them).
bool tank_shape_loaded(Game& game, std::string_view def_name);

// Gives the object another definition: its registry entry takes the
// definition's own spelling; a tank still in the world takes the
// definition's tank parameters, a power-up its power-up parameters. A flag,
// a boost pad or a volcano only changes its entry. An unknown id, or a name
// that is no definition of the object's kind, changes nothing more.
void set_object_def(Game& game, gameplay::ObjectId id, std::string_view def_name);

// The tank's turret yaw and pitch fractions to draw between two steps: the
// step-start aim blended towards the current one by `factor` (the current
// aim without a step-start entry). The local player's own live tank is drawn
// ahead by the look the steps have not applied yet: the whole of this
// frame's look_input and the part of the step's look the factor has not
// covered (none without a step-start entry), each fraction kept in -1..1.
TurretPose interpolated_turret_aim(const Game& game, const game::Tank& tank, float factor);

// A copy of the tank posed for drawing between two steps: position and
// rotation blended from the step-start pose by `factor`, and the turret of
// interpolated_turret_aim.
game::Tank object_render_transform(const Game& game, const game::Tank& tank, float factor);

// A flag (or ball) of the definition at the position, its size the box of
// its shape when that loads with an ordered one, registered under `id` when
// `use_id` is set, else under the next id. An object that held the id leaves
// the world first: it would stay there with no id to reach it by. None for a
// name that is not a flag definition.
std::optional<gameplay::ObjectId> add_world_object(Game& game, std::string_view def_name,
                                                   std::string_view object_name,
                                                   const game::Vec3& position, bool use_id,
                                                   gameplay::ObjectId id);

// Takes the object out of the registry and out of the world: a tank out of
// play (with its world events), a flag or map object out of its list.
void remove_world_object(Game& game, gameplay::ObjectId id);

// Moves the object to the seven-number transform text "x y z ax ay az angle"
// (radians); with fewer than seven numbers the rotation stays. A map object
// also keeps the text as its position and rotation (degrees) texts.
void set_object_transform(Game& game, gameplay::ObjectId id, std::string_view transform_text);

// The object's placement as a transform text: a live tank's pose, a flag's
// position, a map object's texts last given by set_object_transform (the
// origin without a turn when none were); empty for an unknown id or a tank
// or flag no longer in the world.
std::string object_transform(const Game& game, gameplay::ObjectId id);

}  // namespace kr::engine
