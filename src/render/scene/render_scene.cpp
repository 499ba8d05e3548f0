/*
 * Builds the CPU-side scene of a mission by filling one RenderScene step by step. The terrain is
 * read first, because it alone can fail the build and later steps need its grid and material
 * names. Images are then decoded and loaded, placements collected, and static shapes built and lit
 * on the calling thread, while two background jobs work on the terrain geometry and the sky seams.
 * Each job writes its own fields of the shared scene, so other steps must leave those fields alone
 * until the job has been waited for. A blank scene without a mission and a brightness lookup in
 * the baked light are made here too.
 */
#include "render/scene/render_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/layout.h"
#include "platform/byte_round.h"
#include "platform/file_read.h"
#include "render/scene/scene_fields.h"
#include "render/scene/scene_placements.h"
#include "render/scene/scene_sky.h"
#include "render/scene/scene_terrain.h"
#include "render/scene/sky_seams.h"
#include "render/textures/parallel_map.h"

namespace kr::render::scene {

namespace {

// A picture of the full scene image size with each byte at 128, the alpha included, so it can
// stand wherever a loaded picture would.
SceneImage grey_image() {
    return SceneImage(kSceneImageBytes, 128);
}

// Gives nothing when the field is absent, when it is empty, and when its name cannot be joined;
// the caller then leaves that picture unset.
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

// Widens three floats per texel to four bytes. A texel of 1.0, 0.2, 0.0 becomes 255, 51, 0, 255,
// and a 2 x 2 map of 12 floats becomes 16 bytes. The alpha is never written in the loop: it keeps
// the 255 the buffer was filled with.
std::vector<std::uint8_t> light_map_bytes(const LightMap& map) {
    const std::size_t texels = map.texels.size() / 3;
    std::vector<std::uint8_t> out(texels * 4, 255);
    for (std::size_t i = 0; i < texels; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            out[i * 4 + c] = platform::rounded_byte(map.texels[i * 3 + c] * 255.0f);
        }
    }
    return out;
}

}  // namespace

// Passes on only the shape and transform of a placement, one entry for each in the same order, so
// an index into the placements is also one into the list handed over. The light settings stay
// behind for the bake.
ShapeMeshSet MeshSetSceneShapes::build_scene_shape_meshes(
    std::span<const ScenePlacement> placements) {
    std::vector<ShapePlacement> shapes;
    shapes.reserve(placements.size());
    for (const ScenePlacement& placement : placements) {
        shapes.push_back({assets::path_to_text(placement.shape), placement.transform});
    }
    // The qualifier is needed: inside this method the plain name would find the method itself, not
    // the free function.
    return render::build_scene_shape_meshes(shapes, host_);
}

bool lighting_log_switch(const std::function<std::optional<std::string>(const std::string&)>& env) {
    return env("KR_LIGHTING_LOG").has_value();
}

namespace {

// The mission's Terrain object and the terrain file it names, read into the
// scene with the grid's square size and origin; the one part of a mission a
// scene cannot do without.
Result<const assets::FieldRecord*> read_scene_terrain(
    RenderScene& scene, const std::filesystem::path& root, const std::filesystem::path& base,
    std::span<const assets::FieldRecord* const> objects, LoadStats& stats) {
    // Each stopwatch prints its line when it is dropped, so on the failure
    // paths too.
    const Stopwatch terrain_parse("scene: terrain parse", stats);
    // The record belongs to the caller's list. It is returned at the end so that later steps can
    // read the texture fields from the same Terrain object.
    const assets::FieldRecord* terrain_object = first_object_of_class(objects, "Terrain");
    if (!terrain_object) {
        return err("mission has no Terrain");
    }
    const auto terrain_name = assets::find_field_value(*terrain_object, "terrain_file");
    if (!terrain_name) {
        return err("no terrainFile");
    }
    // Until the join succeeds there is no path to report, so this error carries the name as the
    // mission spells it; the later ones carry the joined path.
    auto terrain_path = assets::join_asset_path(root, base, *terrain_name);
    if (!terrain_path.ok()) {
        return err(std::string(*terrain_name) + ": " + terrain_path.error());
    }
    const std::string terrain_text = assets::path_to_text(*terrain_path);
    const Result<std::string> terrain_bytes = platform::read_whole_file(*terrain_path);
    if (!terrain_bytes.ok()) {
        return err(terrain_text + ": " + terrain_bytes.error());
    }
    // Only a view of the bytes just read, so terrain_bytes must live until the parse is over.
    const auto* data = reinterpret_cast<const std::uint8_t*>(terrain_bytes->data());
    Result<assets::TerrainFile> terrain =
        assets::read_terrain_file(std::span<const std::uint8_t>(data, terrain_bytes->size()));
    if (!terrain.ok()) {
        return err(terrain_text + ": " + terrain.error());
    }
    // The scene is first written here, after the last check that can fail. The size and origin
    // below depend on the file's block shift: a shift of 8 gives 1 << 8 = 256 squares a side.
    scene.terrain = std::move(terrain).value();
    scene.square_size = scene_square_size(*terrain_object);
    scene.terrain_size = 1u << scene.terrain.block_shift;
    scene.terrain_origin = terrain_origin_of(scene.terrain_size, scene.square_size);
    return terrain_object;
}

// The images the terrain draws with, joined below the mission's folders; an
// empty material path stands for a material without a name.
struct TerrainImagePaths {
    std::optional<std::filesystem::path> detail;
    std::optional<std::filesystem::path> macro;
    // One entry for each material name of the terrain file, in the same order, since materials are
    // matched by index.
    std::vector<std::filesystem::path> materials;
};

TerrainImagePaths terrain_image_paths(const RenderScene& scene,
                                      const assets::FieldRecord& terrain_object,
                                      const std::filesystem::path& root,
                                      const std::filesystem::path& base) {
    TerrainImagePaths paths;
    paths.detail = texture_field_path(terrain_object, "detail_texture", root, base);
    paths.macro = texture_field_path(terrain_object, "macro_texture", root, base);
    // Material names are joined below the root alone, while the detail and macro names may also
    // use the base. A name that cannot be joined becomes an empty path too, instead of being left
    // out: names "a", "", "b" give three entries, and "b" keeps index 2.
    for (const std::string& name : scene.terrain.material_names) {
        paths.materials.push_back(name.empty() ? std::filesystem::path()
                                               : join_below(root, name).value_or(""));
    }
    return paths;
}

// Every image the scene loads that resolves to a file, decoded ahead in
// parallel.
void decode_images_ahead(const TerrainImagePaths& terrain,
                         std::span<const std::filesystem::path> sky_faces,
                         SceneImageSource& images) {
    // Sky sprites are not part of this list; load_sky_sprites loads each one when it comes to it.
    std::vector<std::filesystem::path> ahead;
    const auto add = [&](const std::filesystem::path& path) {
        if (path.empty()) {
            return;
        }
        // A path that resolves to no file is passed over without a message here, because the
        // loading steps ask for the same path again and have the line sink at hand.
        if (auto resolved = assets::resolve_image_path(path)) {
            ahead.push_back(std::move(*resolved));
        }
    };
    if (terrain.detail) {
        add(*terrain.detail);
    }
    if (terrain.macro) {
        add(*terrain.macro);
    }
    for (const auto& path : terrain.materials) {
        add(path);
    }
    for (const auto& path : sky_faces) {
        add(path);
    }
    images.load_textures_parallel(ahead);
}

// The detail, macro and material images of the terrain, as their files
// hold them: the detail's brightness is evened out apart.
void load_terrain_images(RenderScene& scene, const TerrainImagePaths& paths,
                         SceneServices& services) {
    if (paths.detail) {
        scene.detail_tex = load_scene_image(*paths.detail, services.images, services.lines);
    }
    if (paths.macro) {
        scene.macro_tex = load_scene_image(*paths.macro, services.images, services.lines);
    }
    // Both lists get an entry for each path, empty ones included, so image i and path i belong to
    // material i. The stored path is the resolved file, and it is unset when the path is empty or
    // resolves to nothing.
    for (const auto& path : paths.materials) {
        scene.material_images.push_back(load_scene_image(path, services.images, services.lines));
        scene.material_paths.push_back(path.empty() ? std::nullopt
                                                    : assets::resolve_image_path(path));
    }
}

// The detail image's brightness evened out, the terrain's material alpha
// textures and its grid of vertices.
void build_terrain_geometry(RenderScene& scene) {
    // This runs on a background thread. It may write only the detail image, the alpha textures,
    // the vertices and the indices, and it reads the terrain and square size, which must be set
    // before the job starts and not change while it runs.
    if (scene.detail_tex) {
        normalize_detail_brightness(*scene.detail_tex);
    }
    AlphaTextures alpha = build_alpha_textures(scene.terrain);
    scene.alpha_lo = std::move(alpha.lo);
    scene.alpha_hi = std::move(alpha.hi);
    TerrainGrid grid = build_terrain_grid(scene.terrain, scene.square_size);
    scene.terrain_vertices = std::move(grid.vertices);
    scene.terrain_indices = std::move(grid.indices);
}

// The mission's Sun object and the shader's forms of it.
void set_scene_sun(RenderScene& scene, const assets::FieldRecord* sun_object) {
    // The object is null when the mission has no Sun, and read_scene_sun settles the values for
    // that case.
    scene.sun = read_scene_sun(sun_object);
    // The sun's direction is the way its light travels, and shading wants the opposite: light
    // falling straight down, with z at -1, gives a z of 1 here.
    scene.toward_sun = {-scene.sun.direction[0], -scene.sun.direction[1], -scene.sun.direction[2]};
    scene.sun_color = {scene.sun.color[0], scene.sun.color[1], scene.sun.color[2], 1.0f};
    scene.ambient = {scene.sun.ambient[0], scene.sun.ambient[1], scene.sun.ambient[2], 1.0f};
}

// The sky's faces as their files hold them; their seams are smoothed apart.
void load_sky_faces(RenderScene& scene, const assets::FieldRecord* sky_object,
                    const std::filesystem::path& root, const std::filesystem::path& base,
                    SceneServices& services) {
    // The decoding step calls sky_face_paths with no line sink and this call passes one, so
    // whatever it reports is written once and not twice.
    for (const auto& path : sky_face_paths(sky_object, root, base, &services.lines)) {
        scene.sky_faces.push_back(load_scene_image(path, services.images, services.lines));
    }
}

// The sky's sprites; a sprite whose image cannot be joined is grey, with a
// warning.
void load_sky_sprites(RenderScene& scene, const assets::FieldRecord* sky_object,
                      const std::filesystem::path& root, const std::filesystem::path& base,
                      SceneServices& services) {
    // Without a Sky object, or without the "sky_sprites" field, the sprite list simply stays
    // empty.
    if (!sky_object) {
        return;
    }
    const auto text = assets::find_field_value(*sky_object, "sky_sprites");
    if (!text) {
        return;
    }
    for (SkySpriteEntry& entry : parse_sky_sprites(*text)) {
        SkySprite sprite;
        const auto path = join_scene_path(root, base, entry.image);
        if (path) {
            sprite.image = load_scene_image(*path, services.images, services.lines);
        } else {
            // The sprite is kept, with its own direction and size, so a bad image name costs the
            // picture but not the sprite's place in the list.
            services.lines.write_line("warning: texture not found: " + entry.image);
            sprite.image = grey_image();
        }
        sprite.direction = entry.direction;
        sprite.angular_size = entry.angular_size;
        scene.sky_sprites.push_back(std::move(sprite));
    }
}

// The Info object's display name; empty without one.
std::string mission_display_name(std::span<const assets::FieldRecord* const> objects) {
    if (const assets::FieldRecord* info = first_object_of_class(objects, "Info")) {
        // Copied into a string of its own, because the field value is a view of text the record
        // owns and the scene may outlive that record.
        return std::string(assets::find_field_value(*info, "display_name").value_or(""));
    }
    return {};
}

// The static shapes' meshes, then the light bake over them and the
// terrain.
void build_static_shapes(RenderScene& scene, const PlacementsPass& pass,
                         const assets::FieldRecord& terrain_object, SceneServices& services) {
    {
        // The block ends the stopwatch before the bake starts, so the shapes' time does not
        // include the bake, whose own duration is logged separately below.
        const Stopwatch shapes =
            start_static_shapes_timer(pass.placements.size(), services.load_stats);
        scene.shape_meshes = services.shapes.build_scene_shape_meshes(pass.placements);
    }
    // Has to follow the mesh build, since the bake works over the meshes just stored in the scene.
    bake_scene_lighting(scene, pass, terrain_object, services);
    log_duration_if_enabled(scene.light_bake_time, services.load_stats);
}

}  // namespace

Result<RenderScene> build_scene(const std::filesystem::path& root,
                                const std::filesystem::path& base,
                                std::span<const assets::FieldRecord* const> objects,
                                std::span<const assets::FieldRecord* const> definitions,
                                const KeepStatic& keep_static, SceneServices& services) {
    LoadStats& stats = services.load_stats;
    // Each stopwatch prints its line when it is dropped, so on the failure
    // paths too.
    const Stopwatch total("scene: total", stats);
    // Declared before the two jobs that capture it by reference, so on any way out of this
    // function it is destroyed after them.
    RenderScene scene;
    KR_TRY(terrain, read_scene_terrain(scene, root, base, objects, stats));
    // The first star unwraps the result, the second follows the pointer. It cannot be null here,
    // because a mission without a Terrain has already returned its error.
    const assets::FieldRecord& terrain_object = **terrain;
    const assets::FieldRecord* sky_object = first_object_of_class(objects, "Sky");
    // The terrain's grid, the detail's brightness and the sky's seams are
    // pure work on what is read already: each runs on a thread of its own
    // beside the static shapes and the light bake, which read neither.
    // Everything that reaches the image source, the shape builder or the
    // lines stays on this thread, in order.
    std::optional<ConcurrentJob> terrain_geometry;
    {
        const Stopwatch decode = start_scene_decode_timer(stats);
        // Needs the material names, so the terrain file must have been read into the scene by now.
        const TerrainImagePaths terrain_images =
            terrain_image_paths(scene, terrain_object, root, base);
        decode_images_ahead(terrain_images, sky_face_paths(sky_object, root, base, nullptr),
                            services.images);
        load_terrain_images(scene, terrain_images, services);
        // Started only after the terrain images are loaded, because the job changes the detail
        // image in place. The optional is declared outside the block so that the job can go on
        // past the end of the decode timer.
        terrain_geometry.emplace([&scene] { build_terrain_geometry(scene); });
    }
    set_scene_sun(scene, first_object_of_class(objects, "Sun"));

    PlacementsPass pass = collect_placements(root, base, objects, definitions, keep_static);
    scene.spawn_point = pass.spawn_point;
    // Only the embers are moved out. The placements in `pass` are still needed by the shape build
    // and the bake further down.
    scene.embers = std::move(pass.embers);
    std::optional<ConcurrentJob> sky_seams;
    {
        const Stopwatch sky = start_scene_timer(stats);
        load_sky_faces(scene, sky_object, root, base, services);
        // Started once the last face has been added. Adding a face while the job runs could move
        // the list under it; the sprites loaded next go into a different list.
        sky_seams.emplace([&scene] {
            smooth_sky_seams(scene.sky_faces, scene.sky_faces.size(), kSceneImageEdge);
        });
        load_sky_sprites(scene, sky_object, root, base, services);
        scene.display_name = mission_display_name(objects);
    }
    build_static_shapes(scene, pass, terrain_object, services);
    // Both waits must come before the return. The jobs hold a reference to this local scene, and
    // moving it into the result while one still writes would be a data race.
    terrain_geometry->wait();
    sky_seams->wait();

    // Sky box, light map bytes, fog, effects.
    if (!scene.sky_faces.empty()) {
        scene.sky_vertices = build_sky_box();
    }
    // Converts the finished light map, so it has to stay after the bake.
    scene.light_map_rgba = light_map_bytes(scene.light_map);
    read_scene_fog(sky_object, scene);
    scene.effect_defs = build_effect_defs(root, definitions);
    return scene;
}

// Sets by hand the fields that a mission build would derive, so they must be kept in agreement: a
// block shift of 1 means a size of 2, hence 2 * 2 = 4 heights and material entries, and the light
// map and alpha textures are 2 x 2 as well.
RenderScene empty_scene() {
    RenderScene scene;
    scene.terrain.version = 0;
    scene.terrain.block_shift = 1;
    scene.terrain.heights.assign(4, 0);
    scene.terrain.material_map.assign(4, 0);
    scene.terrain_size = 2;
    scene.square_size = 1.0f;
    scene.terrain_origin = 0.0f;
    // One small triangle at a height of -10000 keeps the vertex and index lists from being empty
    // while staying far out of view.
    for (const Vec3f& pos : {Vec3f{0, 0, -10000}, Vec3f{1, 0, -10000}, Vec3f{0, 1, -10000}}) {
        scene.terrain_vertices.push_back({pos, {0, 0, 1}, {0, 0}});
    }
    scene.terrain_indices = {0, 1, 2};
    scene.alpha_lo.assign(2 * 2 * 4, 255);
    scene.alpha_hi.assign(2 * 2 * 4, 0);
    // Two pictures and two unset paths, keeping the two lists the same length as in a mission
    // build.
    scene.material_images = {grey_image(), grey_image()};
    scene.material_paths = {std::nullopt, std::nullopt};
    // Full white in both forms: twelve floats of 1.0 here and sixteen bytes of 255 below, the same
    // bytes light_map_bytes would make from them.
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
    // The sun's direction negated, the same relation set_scene_sun keeps.
    scene.toward_sun = {0, 0, 1};
    scene.sun_color = {0, 0, 0, 1};
    scene.ambient = {1, 1, 1, 1};
    scene.fog_color = {0, 0, 0, 0};
    // These replace the defaults of 500 and 100, which would let distance limit what a preview
    // shows.
    scene.visible_distance = 1'000'000.0f;
    scene.fog_distance = 1'000'000.0f;
    return scene;
}

// Averages the three channels of the baked light and of the sun's ambient, then takes the
// difference. A light of 0.7 over an ambient of 0.3 gives 0.4. The inner clamp comes before the
// subtraction, so an overbright 1.5 counts as 1.0 and gives 0.7 instead of 1.0; the outer one
// turns ground darker than the ambient, say 0.2, into 0.
float terrain_light_level_at(const RenderScene& scene, float x, float y) {
    const Vec3f sample = sample_light_map(scene.light_map, x, y);
    const float lit = (sample[0] + sample[1] + sample[2]) / 3.0f;
    const float ambient =
        (scene.sun.ambient[0] + scene.sun.ambient[1] + scene.sun.ambient[2]) / 3.0f;
    return std::clamp(std::clamp(lit, 0.0f, 1.0f) - ambient, 0.0f, 1.0f);
}

}  // namespace kr::render::scene
