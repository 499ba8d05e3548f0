/*
 * Turns mission objects into placed shapes and then lights them. Collection walks the objects
 * once, finding each shape path, building its transform and noting the spawn point and embers on
 * the way. The bake takes that result together with a scene whose terrain, sun and shape meshes
 * must already be filled. Both sides are tied by index: entry i of the pass's placements belongs
 * to entry i of the scene's mesh placements, so hidden objects stay in the list and are only noted
 * by number. The bake gathers world boxes and occluders first, then makes the light map, then one
 * level per shape, and blanks the hidden instances last.
 */
#include "render/scene/scene_placements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/layout.h"
#include "game/angles.h"
#include "platform/ascii.h"
#include "platform/step_math.h"
#include "render/scene/scene_fields.h"
#include "render/scene/scene_terrain.h"
#include "render/textures/parallel_map.h"

namespace kr::render::scene {

namespace {

// Looks up the record named by the object's "def" field. The first match wins; null when the field
// is absent or no name matches.
const assets::FieldRecord* find_definition(
    const assets::FieldRecord& object, std::span<const assets::FieldRecord* const> definitions) {
    const auto def = assets::find_field_value(object, "def");
    if (!def) {
        return nullptr;
    }
    for (const assets::FieldRecord* record : definitions) {
        if (equals_ignore_ascii_case(record->name, *def)) {
            return record;
        }
    }
    return nullptr;
}

// Applies a column-major matrix to a point. The bottom row is not read, so `m` must be affine, as
// placement_transform builds it.
Vec3f transform_point(const Mat4f& m, const Vec3f& p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
            m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

std::string milliseconds_text(std::chrono::nanoseconds time) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(time.count()) / 1.0e6);
    return text;
}

}  // namespace

// The axis need not have unit length, as it is divided by its own. For {0, 0, 2, 90} the half
// angle is -45 degrees and the result is about {0, 0, -0.707, 0.707}. The test on the squared
// length also keeps the division away from zero and turns down a NaN axis.
Vec4f placement_rotation(const std::vector<float>& rotation) {
    if (rotation.size() == 4) {
        const float len2 =
            rotation[0] * rotation[0] + rotation[1] * rotation[1] + rotation[2] * rotation[2];
        if (len2 > 0.0f) {
            const float len = std::sqrt(len2);
            const float h = rotation[3] * -game::kDegToRad * 0.5f;
            const float s = platform::sin(h);
            return {rotation[0] / len * s, rotation[1] / len * s, rotation[2] / len * s,
                    platform::cos(h)};
        }
    }
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

// `q` must be a unit quaternion, since nothing here normalises it. Each scale factor multiplies a
// whole column, so scaling acts along the object's own axes before the rotation. With q = {0, 0,
// -0.707, 0.707} and scale {2, 1, 1} the first column is about (0, -2, 0): the object's x axis now
// points along -y, at twice the length.
Mat4f placement_transform(const Vec4f& q, const Vec3f& scale, const Vec3f& position) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float a = scale[0], b = scale[1], c = scale[2];
    return {a * (1 - 2 * y * y - 2 * z * z),
            a * (2 * x * y + 2 * z * w),
            a * (2 * x * z - 2 * y * w),
            0,
            b * (2 * x * y - 2 * z * w),
            b * (1 - 2 * z * z - 2 * x * x),
            b * (2 * y * z + 2 * x * w),
            0,
            c * (2 * x * z + 2 * y * w),
            c * (2 * y * z - 2 * x * w),
            c * (1 - 2 * y * y - 2 * x * x),
            0,
            position[0],
            position[1],
            position[2],
            1};
}

PlacementsPass collect_placements(const std::filesystem::path& root,
                                  const std::filesystem::path& base,
                                  std::span<const assets::FieldRecord* const> objects,
                                  std::span<const assets::FieldRecord* const> definitions,
                                  const KeepStatic& keep_static) {
    PlacementsPass pass;
    for (const assets::FieldRecord* object_ptr : objects) {
        const assets::FieldRecord& object = *object_ptr;
        // Without a predicate every object is kept.
        const bool keep = !keep_static || keep_static(object);
        const std::vector<float> position_numbers = vector_field(object, "position");
        // An object without three position numbers is dropped entirely, as a shape, a spawn point
        // or a wisp. Numbers after the third are ignored.
        if (position_numbers.size() < 3) {
            continue;
        }
        const Vec3f position{position_numbers[0], position_numbers[1], position_numbers[2]};
        const assets::FieldRecord* def =
            definitions.empty() ? nullptr : find_definition(object, definitions);

        // The object's own shape goes before its definition's. The definition is asked only when
        // the field is absent, so an empty one on the object leaves it without a shape.
        std::optional<std::string_view> shape_name = assets::find_field_value(object, "shape");
        if (!shape_name && def) {
            shape_name = assets::find_field_value(*def, "shape");
        }
        std::optional<std::filesystem::path> joined;
        bool placed = false;
        if (shape_name && !shape_name->empty()) {
            joined = join_scene_path(root, base, *shape_name);
        }
        if (joined) {
            const auto resolved = assets::resolve_asset_path(*joined);
            // The text is searched in the whole resolved path, so a folder of that name counts as
            // well as a file. Such an object is not placed and goes on to the spawn point and wisp
            // checks, as does one whose shape cannot be found.
            if (resolved && assets::path_to_text(*resolved).find("markers") == std::string::npos) {
                placed = true;
            }
        }
        if (placed) {
            ScenePlacement placement;
            // The resolved path only proves that the shape exists; the placement carries the
            // joined one.
            placement.shape = *joined;
            // A Prop casts a static shadow by its class alone, a PowerUp only when its definition
            // asks for it. Other classes keep the default of ScenePlacement.
            if (equals_ignore_ascii_case(object.class_name, "Prop")) {
                placement.static_shadow = true;
            } else if (equals_ignore_ascii_case(object.class_name, "PowerUp")) {
                placement.static_shadow = def && flag_field(*def, "static_shadow");
            }
            const Vec4f q = placement_rotation(vector_field(object, "rotation"));
            Vec3f scale{1.0f, 1.0f, 1.0f};
            // Any count other than three leaves the unit scale.
            if (const auto s = vector_field(object, "scale"); s.size() == 3) {
                scale = {s[0], s[1], s[2]};
            }
            placement.transform = placement_transform(q, scale, position);
            placement.light_boost = number_field(object, "light_boost", 0.0f);
            placement.tree_lighting = flag_field(object, "tree_lighting");
            if (!keep) {
                // Must come before the push below: the current size is the index this placement is
                // about to get.
                pass.hidden.push_back(pass.placements.size());
            }
            pass.placements.push_back(std::move(placement));
            continue;
        }
        // Reached only by objects that were not placed as shapes. The first one sets the point and
        // later ones are ignored.
        if (object.class_name == "SpawnPoint" && !pass.spawn_point) {
            pass.spawn_point = position;
        }
        if (equals_ignore_ascii_case(object.class_name, "Wisp")) {
            const auto kind = assets::find_field_value(object, "kind");
            if (kind && equals_ignore_ascii_case(*kind, "ember")) {
                pass.embers.push_back({position, number_field(object, "size", 1.0f)});
            }
        }
    }
    return pass;
}

// Call it with the pass that the scene's shape_meshes were built from, because the two are matched
// by index. The order inside matters: lighting needs the real transforms and the hidden shapes'
// triangles, so the model matrices are zeroed only at the end.
void bake_scene_lighting(RenderScene& scene, const PlacementsPass& pass,
                         const assets::FieldRecord& terrain_object, SceneServices& services) {
    const auto is_hidden = [&](std::size_t index) {
        return std::find(pass.hidden.begin(), pass.hidden.end(), index) != pass.hidden.end();
    };
    // Emptied first, so that a second bake does not append to the lists of the first.
    scene.static_casters.clear();
    scene.static_shapes.clear();
    for (std::size_t i = 0; i < pass.placements.size(); ++i) {
        // Hidden placements are missing from these two lists only; the loop over the meshes below
        // still takes them as occluders and lights them.
        if (is_hidden(i)) {
            continue;
        }
        const StaticCaster shape{pass.placements[i].shape, pass.placements[i].transform};
        scene.static_shapes.push_back(shape);
        if (pass.placements[i].static_shadow) {
            scene.static_casters.push_back(shape);
        }
    }

    const TerrainView view{scene.terrain, scene.square_size, scene.terrain_origin,
                           terrain_tile_flag(terrain_object)};
    const std::int64_t start_us = services.clock.now_us();

    ShapeMeshSet& set = scene.shape_meshes;
    std::vector<Occluder> occluders;
    std::vector<LitShape> lit;
    // The shorter list sets the limit, so neither is read past its end.
    const std::size_t count = std::min(pass.placements.size(), set.placements.size());
    for (std::size_t u = 0; u < count; ++u) {
        const auto& entry = set.placements[u];
        // A placement without a mesh entry, or with one that points outside the shadow or instance
        // lists, gets no light level and casts nothing.
        if (!entry || entry->shape >= set.shadows.size() ||
            entry->instance >= set.instances.size()) {
            continue;
        }
        const ShapeShadowInfo& info = set.shadows[entry->shape];
        const ScenePlacement& placement = pass.placements[u];
        LitShape shape;
        shape.instance = entry->instance;
        constexpr float big = std::numeric_limits<float>::max();
        // Starts as an inside-out box, so the first corner replaces all six bounds.
        shape.min = {big, big, big};
        shape.max = {-big, -big, -big};
        // The three bits of `c` choose min or max per axis: c = 5 (binary 101) takes max x, min y,
        // max z. All eight corners are needed because a rotation can make any of them the extreme
        // one; the result is an axis-aligned world box around the turned local box.
        for (int c = 0; c < 8; ++c) {
            const Vec3f corner{(c & 1) ? info.max[0] : info.min[0],
                               (c & 2) ? info.max[1] : info.min[1],
                               (c & 4) ? info.max[2] : info.min[2]};
            const Vec3f p = transform_point(placement.transform, corner);
            for (int a = 0; a < 3; ++a) {
                shape.min[a] = std::min(shape.min[a], p[a]);
                shape.max[a] = std::max(shape.max[a], p[a]);
            }
        }
        // Occluder triangles are stored in world space, so one mesh placed twice gives two
        // separate occluders.
        if (placement.static_shadow && !info.triangles.empty()) {
            std::vector<std::array<Vec3f, 3>> world;
            world.reserve(info.triangles.size());
            for (const auto& t : info.triangles) {
                world.push_back({transform_point(placement.transform, t[0]),
                                 transform_point(placement.transform, t[1]),
                                 transform_point(placement.transform, t[2])});
            }
            // Taken before the push, so the number is the index of the occluder added next. A
            // shape that casts nothing keeps the field's default.
            shape.occluder = static_cast<std::uint32_t>(occluders.size());
            occluders.push_back(make_occluder(std::move(world)));
        }
        shape.light_boost = placement.light_boost;
        shape.tree_lighting = placement.tree_lighting;
        lit.push_back(shape);
    }

    // Sees the occluders of all placements, so it has to wait until the loop above has finished.
    LightBake bake = bake_light_map(view, scene.sun, occluders);
    // Only the final map is moved out; `bake.terrain_only` must stay intact for the light levels
    // below.
    scene.light_map = std::move(bake.final_map);
    scene.light_map_size = scene.light_map.size;
    // Each shape's level reads only the bake and the occluders: one worker
    // item a shape.
    const std::vector<float> levels = parallel_map(lit, [&](const LitShape& shape) {
        return static_light_level(view, scene.sun, bake.terrain_only, occluders, shape);
    });
    // levels[i] belongs to lit[i], while lit[i].instance names the mesh instance. The two
    // numberings drift apart as soon as a placement was skipped. Only the first light component is
    // written.
    for (std::size_t i = 0; i < lit.size(); ++i) {
        set.instances[lit[i].instance].light[0] = levels[i];
    }
    if (services.lighting_log) {
        services.lines.write_line("lighting: " + std::to_string(scene.light_map_size) +
                                  "\xc2\xb2 lightmap, " + std::to_string(occluders.size()) +
                                  " casters, " + std::to_string(lit.size()) + " shapes");
    }
    // Covers the gathering of occluders, the light map and the levels, but not the hiding below.
    scene.light_bake_time = std::chrono::microseconds(services.clock.now_us() - start_us);

    // Hidden after the bake: they still shade the ground they stand on.
    for (const std::size_t index : pass.hidden) {
        // The pass may hide an index that never got a mesh, so the same bounds are checked again
        // here.
        if (index < set.placements.size() && set.placements[index] &&
            set.placements[index]->instance < set.instances.size()) {
            // A zero matrix sends every vertex to one point, so the triangles have no area and
            // draw nothing, while the instance list keeps its length and order.
            set.instances[set.placements[index]->instance].model.fill(0.0f);
        }
    }
    if (services.lighting_log) {
        services.lines.write_line("lighting: baked in " + milliseconds_text(scene.light_bake_time) +
                                  " ms");
    }
}

}  // namespace kr::render::scene
