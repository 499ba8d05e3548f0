#pragma once

#include <vector>

#include "engine/world/game.h"
#include "render/sprite_instance.h"

// Projectiles whose resource is a picture rather than a shape are drawn as
// camera-facing sprites: a fading trail behind them, an exhaust glow and the
// projectile's own sprite (left out when a display shape draws it instead).
namespace kr::engine {

// The sprites of the game's flying projectiles at `alpha` (0 the previous
// step, 1 the last one), in world order. A picture whose path would leave
// the asset directory counts as missing: its sprite is left out.
std::vector<render::SpriteInstance> build_projectile_sprites(const Game& game, float alpha);

}  // namespace kr::engine
