#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/terrain.h"
#include "render/textures/parallel_map.h"

// The baked lighting of a mission's ground and static shapes. The sun never
// moves, so the light of every ground texel (ambient plus the sun's diffuse
// light, with the terrain's own shadows and those of shadow-casting shapes)
// is worked out once on the CPU while the scene is built, and each static
// shape gets one light level from the same data.
namespace kr::render::scene {

using Vec3f = std::array<float, 3>;

// The mission's sun. `direction` is unit and points from the sun into the
// scene (z < 0 for a sun above the horizon); colour and ambient are
// display-space factors in 0..1.
struct SunLight {
    Vec3f direction{0.0f, 0.70710677f, -0.70710677f};
    Vec3f color{0.7f, 0.7f, 0.7f};
    Vec3f ambient{0.3f, 0.3f, 0.3f};
};

// What the bake sees of the terrain. Heights wrap at the block edges, so the
// ground repeats whatever `tile` says; `tile` only decides whether shadows
// reach across the block edge.
struct TerrainView {
    const assets::TerrainFile& terrain;
    float square_size = 8.0f;
    float origin = 0.0f;  // world x and y of the block's corner
    bool tile = false;
};

// A shadow-casting static shape: its triangles in world space and their box.
struct Occluder {
    std::vector<std::array<Vec3f, 3>> triangles;
    Vec3f min{};
    Vec3f max{};
};

// A light map over one terrain block: `size` x `size` texels, row-major with
// the row along y, three floats each. Texel (tx, ty) is centred on grid
// coordinate ((tx + 0.5) n / size, (ty + 0.5) n / size); the map repeats with
// the block.
struct LightMap {
    std::vector<float> texels;
    std::uint32_t size = 0;
    std::uint32_t terrain_size = 0;  // samples per block edge, n
    float square_size = 1.0f;
    float origin = 0.0f;
};

// One static shape as its light level is worked out.
struct LitShape {
    std::uint32_t instance = 0;
    std::optional<std::uint32_t> occluder;  // its own, when it casts
    Vec3f min{};
    Vec3f max{};
    float light_boost = 0.0f;
    bool tree_lighting = false;
};

// The final map carries the static shapes' shadows; the terrain-only map is
// the same bake without them, which the shapes' own light levels read so a
// shape is not darkened by the shadow it casts itself.
struct LightBake {
    LightMap final_map;
    LightMap terrain_only;
};

inline constexpr std::uint32_t kLightMapSize = 512;

// Normalises the direction (a zero or non-finite one becomes the default
// slant) and clamps colour and ambient to 0..1.
SunLight make_sun_light(const Vec3f& direction, const Vec3f& color, const Vec3f& ambient);

// The sweep, the occluders' shadows and the finish are spread over at most
// `workers` threads; the texels are the same bit for bit whatever the number.
LightBake bake_light_map(const TerrainView& terrain, const SunLight& sun,
                         const std::vector<Occluder>& occluders,
                         std::size_t workers = available_parallelism());

// The shape's light level in 0..1: the share of light above the ambient
// floor that falls on it, read from the terrain-only map under it and
// dimmed by the occluders between it and the sun.
float static_light_level(const TerrainView& terrain, const SunLight& sun,
                         const LightMap& terrain_only, const std::vector<Occluder>& occluders,
                         const LitShape& shape);

// Bilinear lookup at world (x, y), wrapping with the block.
Vec3f sample_light_map(const LightMap& map, float x, float y);

// The ground height at world (x, y): bilinear between the four samples
// around it.
float terrain_height_at(const TerrainView& terrain, float x, float y);

// Steps from `origin` along `step` (one step per vector length) for at most
// 250 steps, refining the first step that ends at or under the ground by
// bisection; none when no ground is met.
std::optional<Vec3f> march_to_terrain(const TerrainView& terrain, const Vec3f& origin,
                                      const Vec3f& step);

// Whether the ray from `origin` along `direction` hits one of the occluder's
// triangles further than 0.05 direction lengths away, so that a ray leaving
// a surface does not hit that surface.
bool ray_hits_occluder(const Occluder& occluder, const Vec3f& origin, const Vec3f& direction);

Occluder make_occluder(std::vector<std::array<Vec3f, 3>> triangles);

// The normal of every sample of the block, n x n, row-major.
std::vector<Vec3f> terrain_sample_normals(const TerrainView& terrain);

// The bits of the graphics settings that the renderer's pipelines are built
// for: two renderers whose keys differ cannot share resources. Takes the
// settings' graphics extras (glass_jar, hdr, normal_maps, ssao, shadows).
template <typename Extras>
std::uint64_t render_settings_key(const Extras& extras) {
    const auto level = [](auto v) { return static_cast<std::uint64_t>(v > 2 ? 2 : v); };
    return static_cast<std::uint64_t>(static_cast<std::uint8_t>(extras.glass_jar)) |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(extras.hdr)) << 8 |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(extras.normal_maps)) << 16 |
           level(static_cast<std::uint8_t>(extras.ssao)) << 24 |
           level(static_cast<std::uint8_t>(extras.shadows)) << 32;
}

}  // namespace kr::render::scene
