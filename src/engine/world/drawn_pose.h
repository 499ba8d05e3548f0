#pragma once

#include "engine/world/game.h"
#include "game/vec.h"
#include "game/world.h"

// Where a tank is drawn between the last two steps: the chase camera follows
// it and the scene poses its shape there.
namespace kr::engine {

struct DrawnPose {
    game::Vec3 position;
    game::RotationMatrix rotation = game::kIdentityRotation;
};

// The tank's pose at α (0 the previous step, 1 the last one), with the
// prediction's display offset applied.
DrawnPose interpolated_tank_pose(const Game& game, const game::Tank& tank, float alpha);

}  // namespace kr::engine
