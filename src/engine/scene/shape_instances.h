#pragma once

#include <utility>
#include <vector>

#include "engine/host/host.h"
#include "render/dynamic_instance.h"
#include "render/pose.h"
#include "render/scene/animated_instances.h"

// The shape instances a frame draws over the static scene, rebuilt from the
// world every frame at the host's interpolation α: nothing here keeps state.
namespace kr::engine {

// Tanks (each followed by its mounted brain), projectiles that have a shape
// and flags, in world order, with each instance's material clocks (the
// treads' and the death sequence's for a tank, the first sequence's for a
// projectile or flag, none for a brain). Empty lists without a world.
std::pair<std::vector<render::DynamicInstance>, std::vector<std::vector<render::IflState>>>
build_moving_instances(const WorldPart& world, const FramePart& frame);

// Power-ups and boost pads in world order, each followed by its overlay
// when its shape has one, with their lighting. A power-up plays its
// "activate" sequence over its base while its activation runs, even while
// it is switched off; otherwise an object that is off is not drawn. Empty
// lists without a world.
std::pair<std::vector<render::DynamicInstance>, std::vector<render::scene::InstanceLighting>>
build_map_object_instances(const WorldPart& world, const FramePart& frame);

}  // namespace kr::engine
