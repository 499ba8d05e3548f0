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
#include "render/scene/light_map.h"

// The render-side description of a mission: everything that does not move
// (terrain mesh and textures, static shape placements with their baked light,
// sun, light map, sky and fog), built once per mission load on the CPU and
// then uploaded by the renderer as it stands.
namespace kr::render::scene {

using Vec2f = std::array<float, 2>;
using Vec4f = std::array<float, 4>;
using Mat4f = std::array<float, 16>;  // column by column

// 512 x 512 texels of RGBA8, rows of 2,048 bytes.
inline constexpr std::uint32_t kSceneImageEdge = 512;
inline constexpr std::size_t kSceneImageBytes =
    static_cast<std::size_t>(kSceneImageEdge) * kSceneImageEdge * 4;
using SceneImage = std::vector<std::uint8_t>;

struct TerrainVertex {
    Vec3f pos{};
    Vec3f normal{};
    Vec2f grid{};  // the cell's x and y index
};

// One static shape of the mission as the shape-mesh builder takes it.
struct ShapePlacement {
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

// What the scene reads back of the shape-mesh build of its placements: for
// each placement, which shape and instance it became (none when its file is
// missing or unreadable), each shape's shadow triangles and level-0 box in
// shape space, and the static instances, whose model matrix and first light
// component the scene sets. The shape-mesh builder's full set carries these
// beside the meshes it makes for the GPU.
struct PlacementEntry {
    std::uint32_t shape = 0;
    std::uint32_t instance = 0;
};
struct ShapeShadowInfo {
    std::vector<std::array<Vec3f, 3>> triangles;
    Vec3f bounds_min{};
    Vec3f bounds_max{};
};
struct StaticInstance {
    Mat4f model{};
    Vec4f light{};
};
struct StaticShapeSet {
    std::vector<std::optional<PlacementEntry>> placements;
    std::vector<ShapeShadowInfo> shadows;
    std::vector<StaticInstance> instances;
};

// The shape-mesh build of the scene's placements.
struct SceneShapeBuilder {
    virtual ~SceneShapeBuilder() = default;
    virtual StaticShapeSet build_scene_shape_meshes(std::span<const ShapePlacement> placements) = 0;
};

// The texture registry as the scene build uses it: a batch decode ahead of
// time, then one decoded 512 x 512 RGBA8 image per resolved file (or the
// decoder's error text).
struct SceneImageSource {
    virtual ~SceneImageSource() = default;
    virtual void load_textures_parallel(std::span<const std::filesystem::path> files) = 0;
    virtual Result<SceneImage> decoded_image(const std::filesystem::path& file) = 0;
};

// Where the build's diagnostics go: "warning: " and "lighting: " lines, each
// whole, with its line feed.
struct SceneLog {
    virtual ~SceneLog() = default;
    virtual void line(std::string_view text) = 0;
};

// The log of a real build: standard error.
class StderrSceneLog final : public SceneLog {
public:
    void line(std::string_view text) override;
};

// KR_LIGHTING_LOG: on when set, whatever its value (the empty text too).
bool lighting_log_switch(const std::function<std::optional<std::string>(const std::string&)>& env);

// What a build reaches outside itself.
struct SceneServices {
    SceneImageSource& images;
    SceneShapeBuilder& shapes;
    SceneLog& log;
    const platform::Clock& clock;
    bool lighting_log = false;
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
    StaticShapeSet shape_meshes;
    std::vector<StaticCaster> static_casters;
    LightMap light_map;
    std::vector<std::uint8_t> light_map_rgba;
    std::uint32_t light_map_size = 0;
    std::chrono::nanoseconds light_bake_time{0};
    std::vector<Ember> embers;
    std::optional<Vec3f> spawn_point;
    // The effect definitions are built beside the scene by their own
    // builder; the scene keeps no copy of its own yet.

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

// The image of a file through the texture registry: mid-grey with half alpha
// for an empty path (silently), a file that does not exist or one that does
// not decode (both with a warning).
SceneImage load_scene_image(const std::filesystem::path& path, SceneImageSource& images,
                            SceneLog& log);

}  // namespace kr::render::scene
