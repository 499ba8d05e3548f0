#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/host/host.h"
#include "game/vec.h"
#include "render/mat4.h"

namespace kr::render::scene {
struct RenderScene;
}

// What the renderer needs of the running game beyond the frame's instances:
// every shape and picture the loaded definitions name, for loading before
// play, and the particle emitters that ride on damaged tanks (their smoke)
// and on flying projectiles (their exhaust).
namespace kr::engine {

// Each list sorted by path and free of duplicates, except that an overlay
// shape stands just before the shape it belongs to.
struct SceneResources {
    std::vector<std::filesystem::path> shapes;
    std::vector<std::filesystem::path> textures;
};

// One moving particle emitter of this frame.
struct EmitterSource {
    // Three rotation columns, then the position.
    render::Mat4 transform = render::kIdentity;
    // The name of the emitter definition.
    std::string emitter;
    // The tank's id, or the projectile's with bit 31 set.
    std::uint32_t source_id = 0;
    game::Vec3 velocity;
};

// The projectile ids' mark among the emitter sources.
inline constexpr std::uint32_t kProjectileSourceBit = 0x80000000u;

// The ".dts" shapes (with the overlay beside each that loads) and the ".png"
// and ".jpg" pictures named by the "shape", "brain_shape" and "resource"
// fields of the host's definitions, joined under the asset directory and the
// mission's folder; a path the join refuses counts as missing.
SceneResources collect_scene_resources(const DataPart& data, const LoadingScreen& loading,
                                       const RulesPart& rules);
// The same of these definitions, joined under `root` and the mission folder
// `base`.
SceneResources collect_scene_resources(const assets::DefRegistry& defs,
                                       const std::filesystem::path& root,
                                       const std::filesystem::path& base);

// What a scene loads before its first game frame: the shapes and pictures
// above, and the pictures the game view draws as sprites from that frame on
// (the marks, spot and ring of every reticle, the flame of a scene with fire),
// which would otherwise be made inside that frame.
SceneResources collect_preload_resources(const assets::DefRegistry& defs,
                                         const std::filesystem::path& root,
                                         const std::filesystem::path& base,
                                         const render::scene::RenderScene& scene);

// The smoke of every tank damaged past its effect record's start, from the
// record's node of the tank shape (its origin without one), then the exhaust
// of every flying projectile whose definition names an emitter, both at the
// frame's interpolation; empty without a game.
std::vector<EmitterSource> update_damage_emitters(const WorldPart& world, const FramePart& frame);

}  // namespace kr::engine
