#pragma once

#include <string>
#include <string_view>

#include "engine/game.h"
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

// A flag (or ball) of the definition at the position, its size the box of
// its shape when that loads with an ordered one, registered under `id` when
// `use_id` is set (replacing whatever held it), else under the next id. None
// for a name that is not a flag definition.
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
