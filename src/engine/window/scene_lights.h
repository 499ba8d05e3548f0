#pragma once

// The game's particle effects and its lights: the flying projectiles' light
// sources and the effect system kept in step with the game's events.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/client/event_sounds.h"
#include "engine/host/frame_part.h"
#include "engine/scene/scene_resources.h"
#include "engine/world/world_part.h"
#include "game/vec.h"
#include "render/effects_state.h"

namespace kr::engine {

// A flying projectile's light, for the dynamic lights.
struct LightSource {
    std::optional<std::string> image;
    std::uint32_t projectile = 0;
    game::Vec3 position;
    std::string emitter;
};

// One light source per flying projectile that is not removed, at its
// position between the last two steps.
std::vector<LightSource> collect_light_sources(const WorldPart& world, const FramePart& frame);

// Starts this frame's explosions, keeps the attached emitters in step with
// `attached` (by source id and name), then advances everything by `ms`.
void update_effect_system(render::EffectsState& effects, std::span<const EffectRequest> events,
                          std::span<const EmitterSource> attached, std::uint32_t ms);

}  // namespace kr::engine
