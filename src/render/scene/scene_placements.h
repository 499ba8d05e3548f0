#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "assets/data/registry.h"
#include "render/scene/render_scene.h"

// The mission's shaped objects as static shape placements, the first spawn
// point and the ember wisps; then the light bake with the placements as
// occluders, each placement's baked light level, and the hiding of what the
// caller's predicate rejects.
namespace kr::render::scene {

struct PlacementsPass {
    std::vector<ScenePlacement> placements;
    // Indices into `placements` of the objects keep_static rejected.
    std::vector<std::size_t> hidden;
    std::optional<Vec3f> spawn_point;
    std::vector<Ember> embers;
};

PlacementsPass collect_placements(const std::filesystem::path& root,
                                  const std::filesystem::path& base,
                                  std::span<const assets::FieldRecord* const> objects,
                                  std::span<const assets::FieldRecord* const> definitions,
                                  const KeepStatic& keep_static);

// The "rotation" field's quaternion (x, y, z, w): axis and angle in degrees,
// the angle negated, so a positive angle turns clockwise seen from the axis's
// tip; the identity for any other count or a zero axis.
Vec4f placement_rotation(const std::vector<float>& rotation);

// Translation times rotation times scale, column by column.
Mat4f placement_transform(const Vec4f& q, const Vec3f& scale, const Vec3f& position);

// Sets the scene's static casters, light map and the placements' light
// levels, then zeroes the model matrix of every hidden placement's instance.
void bake_scene_lighting(RenderScene& scene, const PlacementsPass& pass,
                         const assets::FieldRecord& terrain_object, SceneServices& services);

}  // namespace kr::render::scene
