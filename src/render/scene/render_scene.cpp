#include "render/scene/render_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/layout.h"
#include "platform/file_read.h"
#include "render/scene/scene_fields.h"
#include "render/scene/scene_placements.h"
#include "render/scene/scene_sky.h"
#include "render/scene/scene_terrain.h"
#include "render/scene/sky_seams.h"

namespace kr::render::scene {

namespace {

SceneImage grey_image() {
    return SceneImage(kSceneImageBytes, 128);
}

std::optional<std::filesystem::path> texture_field_path(const assets::FieldRecord& terrain,
                                                        std::string_view key,
                                                        const std::filesystem::path& root,
                                                        const std::filesystem::path& base) {
    const auto name = assets::find_field_value(terrain, key);
    if (!name || name->empty()) {
        return std::nullopt;
    }
    return join_scene_path(root, base, *name);
}

std::vector<std::uint8_t> light_map_bytes(const LightMap& map) {
    const std::size_t texels = map.texels.size() / 3;
    std::vector<std::uint8_t> out(texels * 4, 255);
    for (std::size_t i = 0; i < texels; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            const float v = std::round(map.texels[i * 3 + c] * 255.0f);
            out[i * 4 + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
        }
    }
    return out;
}

}  // namespace

ShapeMeshSet MeshSetSceneShapes::build_scene_shape_meshes(
    std::span<const ScenePlacement> placements) {
    std::vector<ShapePlacement> shapes;
    shapes.reserve(placements.size());
    for (const ScenePlacement& placement : placements) {
        shapes.push_back({assets::path_to_text(placement.shape), placement.transform});
    }
    return render::build_scene_shape_meshes(shapes, host_);
}

bool lighting_log_switch(const std::function<std::optional<std::string>(const std::string&)>& env) {
    return env("KR_LIGHTING_LOG").has_value();
}

Result<RenderScene> build_scene(const std::filesystem::path& root,
                                const std::filesystem::path& base,
                                std::span<const assets::FieldRecord* const> objects,
                                std::span<const assets::FieldRecord* const> definitions,
                                const KeepStatic& keep_static, SceneServices& services) {
    LoadStats& stats = services.load_stats;
    // Each stopwatch prints its line when it is dropped, so on the failure
    // paths too.
    const Stopwatch total("scene: total", stats);
    std::optional<Stopwatch> terrain_parse(std::in_place, "scene: terrain parse", stats);
    RenderScene scene;

    // Terrain file: the one thing a mission cannot do without.
    const assets::FieldRecord* terrain_object = first_object_of_class(objects, "Terrain");
    if (!terrain_object) {
        return err("mission has no Terrain");
    }
    const auto terrain_name = assets::find_field_value(*terrain_object, "terrain_file");
    if (!terrain_name) {
        return err("no terrainFile");
    }
    auto terrain_path = assets::join_asset_path(root, base, *terrain_name);
    if (!terrain_path.ok()) {
        return err(std::string(*terrain_name) + ": " + terrain_path.error());
    }
    const std::string terrain_text = assets::path_to_text(*terrain_path);
    const Result<std::string> terrain_bytes = platform::read_whole_file(*terrain_path);
    if (!terrain_bytes.ok()) {
        return err(terrain_text + ": " + terrain_bytes.error());
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(terrain_bytes->data());
    Result<assets::TerrainFile> terrain =
        assets::read_terrain_file(std::span<const std::uint8_t>(data, terrain_bytes->size()));
    if (!terrain.ok()) {
        return err(terrain_text + ": " + terrain.error());
    }
    scene.terrain = std::move(terrain).value();
    scene.square_size = scene_square_size(*terrain_object);
    scene.terrain_size = 1u << scene.terrain.block_shift;
    scene.terrain_origin = terrain_origin_of(scene.terrain_size, scene.square_size);
    terrain_parse.reset();
    std::optional<Stopwatch> decode(start_scene_decode_timer(stats));

    // Every image the scene loads, decoded ahead in parallel.
    const assets::FieldRecord* sky_object = first_object_of_class(objects, "Sky");
    const std::vector<std::filesystem::path> face_paths =
        sky_face_paths(sky_object, root, base, nullptr);
    const auto detail_path = texture_field_path(*terrain_object, "detail_texture", root, base);
    const auto macro_path = texture_field_path(*terrain_object, "macro_texture", root, base);
    std::vector<std::filesystem::path> material_joined;
    for (const std::string& name : scene.terrain.material_names) {
        material_joined.push_back(name.empty() ? std::filesystem::path()
                                               : join_below(root, name).value_or(""));
    }
    {
        std::vector<std::filesystem::path> ahead;
        const auto add = [&](const std::filesystem::path& path) {
            if (path.empty()) {
                return;
            }
            if (auto resolved = assets::resolve_image_path(path)) {
                ahead.push_back(std::move(*resolved));
            }
        };
        if (detail_path) {
            add(*detail_path);
        }
        if (macro_path) {
            add(*macro_path);
        }
        for (const auto& path : material_joined) {
            add(path);
        }
        for (const auto& path : face_paths) {
            add(path);
        }
        services.images.load_textures_parallel(ahead);
    }

    // Terrain textures and grid.
    if (detail_path) {
        SceneImage detail = load_scene_image(*detail_path, services.images, services.lines);
        normalize_detail_brightness(detail);
        scene.detail_tex = std::move(detail);
    }
    if (macro_path) {
        scene.macro_tex = load_scene_image(*macro_path, services.images, services.lines);
    }
    for (const auto& path : material_joined) {
        scene.material_images.push_back(load_scene_image(path, services.images, services.lines));
        scene.material_paths.push_back(path.empty() ? std::nullopt
                                                    : assets::resolve_image_path(path));
    }
    AlphaTextures alpha = build_alpha_textures(scene.terrain);
    scene.alpha_lo = std::move(alpha.lo);
    scene.alpha_hi = std::move(alpha.hi);
    TerrainGrid grid = build_terrain_grid(scene.terrain, scene.square_size);
    scene.terrain_vertices = std::move(grid.vertices);
    scene.terrain_indices = std::move(grid.indices);
    decode.reset();

    // Sun.
    scene.sun = read_scene_sun(first_object_of_class(objects, "Sun"));
    scene.toward_sun = {-scene.sun.direction[0], -scene.sun.direction[1], -scene.sun.direction[2]};
    scene.sun_color = {scene.sun.color[0], scene.sun.color[1], scene.sun.color[2], 1.0f};
    scene.ambient = {scene.sun.ambient[0], scene.sun.ambient[1], scene.sun.ambient[2], 1.0f};

    // Placements, spawn point, embers.
    PlacementsPass pass = collect_placements(root, base, objects, definitions, keep_static);
    scene.spawn_point = pass.spawn_point;
    scene.embers = std::move(pass.embers);

    // Sky faces, sprites and the display name.
    std::optional<Stopwatch> sky(start_scene_timer(stats));
    for (const auto& path : sky_face_paths(sky_object, root, base, &services.lines)) {
        scene.sky_faces.push_back(load_scene_image(path, services.images, services.lines));
    }
    smooth_sky_seams(scene.sky_faces, scene.sky_faces.size(), kSceneImageEdge);
    if (sky_object) {
        if (const auto text = assets::find_field_value(*sky_object, "sky_sprites")) {
            for (SkySpriteEntry& entry : parse_sky_sprites(*text)) {
                SkySprite sprite;
                const auto path = join_scene_path(root, base, entry.image);
                if (path) {
                    sprite.image = load_scene_image(*path, services.images, services.lines);
                } else {
                    services.lines.write_line("warning: texture not found: " + entry.image);
                    sprite.image = grey_image();
                }
                sprite.direction = entry.direction;
                sprite.angular_size = entry.angular_size;
                scene.sky_sprites.push_back(std::move(sprite));
            }
        }
    }
    if (const assets::FieldRecord* info = first_object_of_class(objects, "Info")) {
        scene.display_name =
            std::string(assets::find_field_value(*info, "display_name").value_or(""));
    }
    sky.reset();

    // Static shapes, then the bake over them.
    {
        const Stopwatch shapes = start_static_shapes_timer(pass.placements.size(), stats);
        scene.shape_meshes = services.shapes.build_scene_shape_meshes(pass.placements);
    }
    bake_scene_lighting(scene, pass, *terrain_object, services);
    log_duration_if_enabled(scene.light_bake_time, stats);

    // Sky box, light map bytes, fog.
    if (!scene.sky_faces.empty()) {
        scene.sky_vertices = build_sky_box();
    }
    scene.light_map_rgba = light_map_bytes(scene.light_map);
    read_scene_fog(sky_object, scene);
    scene.effect_defs = build_effect_defs(root, definitions);
    return scene;
}

RenderScene empty_scene() {
    RenderScene scene;
    scene.terrain.version = 0;
    scene.terrain.block_shift = 1;
    scene.terrain.heights.assign(4, 0);
    scene.terrain.material_map.assign(4, 0);
    scene.terrain_size = 2;
    scene.square_size = 1.0f;
    scene.terrain_origin = 0.0f;
    for (const Vec3f& pos : {Vec3f{0, 0, -10000}, Vec3f{1, 0, -10000}, Vec3f{0, 1, -10000}}) {
        scene.terrain_vertices.push_back({pos, {0, 0, 1}, {0, 0}});
    }
    scene.terrain_indices = {0, 1, 2};
    scene.alpha_lo.assign(2 * 2 * 4, 255);
    scene.alpha_hi.assign(2 * 2 * 4, 0);
    scene.material_images = {grey_image(), grey_image()};
    scene.material_paths = {std::nullopt, std::nullopt};
    scene.light_map.texels.assign(2 * 2 * 3, 1.0f);
    scene.light_map.size = 2;
    scene.light_map.terrain_size = 2;
    scene.light_map.square_size = 1.0f;
    scene.light_map.origin = 0.0f;
    scene.light_map_rgba.assign(2 * 2 * 4, 255);
    scene.light_map_size = 2;
    scene.sun.direction = {0, 0, -1};
    scene.sun.color = {0, 0, 0};
    scene.sun.ambient = {1, 1, 1};
    scene.toward_sun = {0, 0, 1};
    scene.sun_color = {0, 0, 0, 1};
    scene.ambient = {1, 1, 1, 1};
    scene.fog_color = {0, 0, 0, 0};
    scene.visible_distance = 1'000'000.0f;
    scene.fog_distance = 1'000'000.0f;
    return scene;
}

float terrain_light_level_at(const RenderScene& scene, float x, float y) {
    const Vec3f sample = sample_light_map(scene.light_map, x, y);
    const float lit = (sample[0] + sample[1] + sample[2]) / 3.0f;
    const float ambient =
        (scene.sun.ambient[0] + scene.sun.ambient[1] + scene.sun.ambient[2]) / 3.0f;
    return std::clamp(std::clamp(lit, 0.0f, 1.0f) - ambient, 0.0f, 1.0f);
}

}  // namespace kr::render::scene
