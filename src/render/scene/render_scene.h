#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/registry.h"
#include "assets/terrain.h"
#include "platform/clock.h"
#include "platform/result.h"
#include "render/effect_defs.h"
#include "render/line_sink.h"
#include "render/loadstats/load_stats.h"
#include "render/scene/light_map.h"
#include "render/shape_mesh_set.h"
#include "render/textures/scene_image.h"

// The render-side description of a mission: everything that does not move
// (terrain mesh and textures, static shape placements with their baked light,
// sun, light map, sky and fog), built once per mission load on the CPU and
// then uploaded by the renderer as it stands.
namespace kr::render::scene {

using Vec2f = std::array<float, 2>;
using Vec4f = std::array<float, 4>;
using Mat4f = std::array<float, 16>;  // column by column

// The scene's pictures are the texture registry's: 512 x 512 RGBA8.
using render::kSceneImageBytes;
using render::kSceneImageEdge;
using render::SceneImage;
using render::SceneImageSource;

struct TerrainVertex {
    Vec3f pos{};
    Vec3f normal{};
    Vec2f grid{};  // the cell's x and y index
};

// One static shape of the mission and how the light bake treats it.
struct ScenePlacement {
    std::filesystem::path shape;  // as joined, before resolution
    Mat4f transform{};            // rotation times scale, then the position
    float light_boost = 0.0f;
    bool static_shadow = false;
    bool tree_lighting = false;
};

struct StaticCaster {
    std::filesystem::path shape;
    Mat4f transform{};
};

struct Ember {
    Vec3f position{};
    float size = 1.0f;
};

struct FogVolume {
    float visible_distance = 0.0f;
    float min_height = 0.0f;
    float max_height = 0.0f;
};

struct SkySprite {
    SceneImage image;
    Vec3f direction{};
    float angular_size = 0.0f;  // radians
};

struct SkyVertex {
    Vec3f dir{};
    Vec2f uv{};
    std::uint32_t layer = 0;  // 0..3 the walls, 4 the top
};

// The shape-mesh build of the scene's placements: one shape mesh set, its
// placements in the order given. Tests stand in with shapes they make up.
struct SceneShapeBuilder {
    virtual ~SceneShapeBuilder() = default;
    virtual ShapeMeshSet build_scene_shape_meshes(std::span<const ScenePlacement> placements) = 0;
};

// The real build: the placements' shape files through the shape meshes, with
// their textures from the host's registry.
class MeshSetSceneShapes final : public SceneShapeBuilder {
public:
    explicit MeshSetSceneShapes(ShapeLoadHost& host) : host_(host) {}
    ShapeMeshSet build_scene_shape_meshes(std::span<const ScenePlacement> placements) override;

private:
    ShapeLoadHost& host_;
};

// KR_LIGHTING_LOG: on when set, whatever its value (the empty text too).
bool lighting_log_switch(const std::function<std::optional<std::string>(const std::string&)>& env);

// What a build reaches outside itself.
struct SceneServices {
    SceneImageSource& images;
    SceneShapeBuilder& shapes;
    // The "warning: " and "lighting: " lines.
    LineSink& lines;
    const platform::Clock& clock;
    bool lighting_log = false;
    // The "[load] scene: " stopwatches.
    LoadStats& load_stats;
};

struct RenderScene {
    // Terrain.
    assets::TerrainFile terrain;
    float square_size = 8.0f;
    std::uint32_t terrain_size = 0;
    float terrain_origin = 0.0f;
    std::vector<TerrainVertex> terrain_vertices;
    std::vector<std::uint32_t> terrain_indices;
    std::vector<std::uint8_t> alpha_lo;
    std::vector<std::uint8_t> alpha_hi;
    std::vector<SceneImage> material_images;
    std::vector<std::optional<std::filesystem::path>> material_paths;
    std::optional<SceneImage> detail_tex;
    std::optional<SceneImage> macro_tex;

    // Placements and lighting.
    ShapeMeshSet shape_meshes;
    std::vector<StaticCaster> static_casters;
    // Every static shape shown, casting a shadow or not, in mission order.
    std::vector<StaticCaster> static_shapes;
    LightMap light_map;
    std::vector<std::uint8_t> light_map_rgba;
    std::uint32_t light_map_size = 0;
    std::chrono::nanoseconds light_bake_time{0};
    std::vector<Ember> embers;
    std::optional<Vec3f> spawn_point;
    EffectDefs effect_defs;

    // Sun, sky and fog.
    SunLight sun;
    Vec3f toward_sun{};
    Vec4f sun_color{};
    Vec4f ambient{};
    Vec4f fog_color{0.7f, 0.7f, 0.7f, 0.7f};
    float visible_distance = 500.0f;
    float fog_distance = 100.0f;
    std::vector<FogVolume> fog_volumes;
    std::vector<SceneImage> sky_faces;
    std::vector<SkyVertex> sky_vertices;
    std::vector<SkySprite> sky_sprites;
    std::string display_name;
};

// Says of a mission object whether it stays visible in the static scene.
using KeepStatic = std::function<bool(const assets::FieldRecord&)>;

// The scene of a mission. `objects` are the mission's objects in mission
// order (a group's members after it); relative names are joined against
// `root` and `base` as the mission's files are. Only the terrain can fail
// the build: "mission has no Terrain", "no terrainFile" or "{path}: {why}".
Result<RenderScene> build_scene(const std::filesystem::path& root,
                                const std::filesystem::path& base,
                                std::span<const assets::FieldRecord* const> objects,
                                std::span<const assets::FieldRecord* const> definitions,
                                const KeepStatic& keep_static, SceneServices& services);

// The blank scene the garage preview draws in: a triangle far below, full
// light, no sun, no sky, no fog.
RenderScene empty_scene();

// How brightly the baked light falls on ground point (x, y) above the
// ambient floor, 0..1.
float terrain_light_level_at(const RenderScene& scene, float x, float y);

}  // namespace kr::render::scene
