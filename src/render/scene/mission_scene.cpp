/*
 * Builds a mission's static scene and its animated pads and power-ups straight from the mission
 * file. The mission is loaded first, then its definitions are gathered into a registry local to
 * the call and its object groups are flattened into one list of pointers. That list goes to the
 * static scene build, with a filter that holds back the animated classes, and then to a second
 * pass that picks out just those classes. The records behind the pointers are locals of the build,
 * so they must stay alive and unmoved until both passes are done.
 */
#include "render/scene/mission_scene.h"

#include <string>
#include <utility>

#include "assets/data/def_convert.h"
#include "assets/data/mission.h"
#include "assets/data/mission_flat.h"
#include "assets/layout.h"
#include "game/transform_text.h"
#include "platform/ascii.h"
#include "render/line_sink.h"
#include "render/registry_shape_host.h"
#include "render/render_shared.h"
#include "render/textures/scene_image.h"
#include "render/textures/texture_caches.h"

namespace kr::render::scene {

namespace {

// Boost pads and power-ups are drawn only as animated instances.
bool is_animated_class(std::string_view class_name) {
    // animated_objects tests the same two names itself. A class added here alone would be held
    // back from the static scene and never reach the animated list, so it would not be shown at
    // all.
    return equals_ignore_ascii_case(class_name, "boost") ||
           equals_ignore_ascii_case(class_name, "powerup");
}

// A path is used as given, without being put below the root, while an id is joined to it.
std::filesystem::path mission_file(const std::filesystem::path& root, std::string_view mission) {
    // A file name may come in any letter case; "X.RON" as an id would read
    // "missions/x.ron.ron", which no mission is.
    if (ends_with_ignore_ascii_case(mission, ".ron")) {
        return assets::text_to_path(mission);
    }
    return root / assets::mission_asset_path(mission);
}

Result<assets::DefRegistry> mission_registry(const std::filesystem::path& root,
                                             const assets::Mission& mission) {
    // Filled in a fixed order, the definition files first and the mission's own definitions last.
    // A file that fails to load ends the build with its error, and the partly filled registry goes
    // with it.
    assets::DefRegistry registry;
    for (const std::string_view category : assets::kDefFileCategories) {
        KR_TRY(defs, assets::load_defs_file(root, category));
        for (const assets::Def& def : *defs) {
            assets::register_def(registry, def);
        }
    }
    for (const assets::Def& def : mission.defs) {
        assets::register_def(registry, def);
    }
    return registry;
}

// Goes through the objects in order and skips what it cannot show. Only an object without a
// definition is reported; a definition without a shape, or a shape whose path cannot be joined, is
// dropped silently.
std::vector<AnimatedObject> animated_objects(const std::filesystem::path& root,
                                             const std::filesystem::path& base,
                                             std::span<const assets::FieldRecord* const> objects,
                                             const assets::DefRegistry& registry, LineSink& lines) {
    std::vector<AnimatedObject> out;
    for (const assets::FieldRecord* object : objects) {
        const bool boost = equals_ignore_ascii_case(object->class_name, "boost");
        if (!boost && !equals_ignore_ascii_case(object->class_name, "powerup")) {
            continue;
        }
        // An object without a "def" field and one whose "def" matches no record both end with a
        // null definition, so they share one warning.
        const std::optional<std::string_view> def_name = assets::find_field_value(*object, "def");
        const assets::FieldRecord* def =
            def_name ? assets::find_def_record(registry, *def_name) : nullptr;
        if (def == nullptr) {
            lines.write_line("\twarning: " + object->class_name + " " + object->name + ": no def");
            continue;
        }
        const std::string_view shape = assets::field_or_empty(*def, "shape");
        if (shape.empty()) {
            continue;
        }
        // A shape outside the asset folders counts as a missing file.
        Result<std::filesystem::path> path = assets::join_asset_path(root, base, shape);
        if (!path.ok()) {
            continue;
        }
        AnimatedObject animated;
        animated.shape_path = std::move(path).value();
        animated.transform = object_matrix(game::read_object_transform(*object));
        // A pad whose definition has "state_name1" set to "spin" plays "spin"; with the field
        // absent or empty it plays "ambient". Power-ups play "ambient" whatever their definition
        // says, and only their light kind varies: 1 for the kind "ammo" in any letter case,
        // otherwise 2.
        if (boost) {
            const std::string_view state = assets::field_or_empty(*def, "state_name1");
            animated.sequence = state.empty() ? "ambient" : std::string(state);
            animated.light_kind = 3;
        } else {
            animated.sequence = "ambient";
            animated.light_kind =
                equals_ignore_ascii_case(assets::field_or_empty(*def, "kind"), "ammo") ? 1 : 2;
        }
        out.push_back(std::move(animated));
    }
    return out;
}

}  // namespace

Result<MissionScene> build_mission_scene(const std::filesystem::path& root,
                                         std::string_view mission, RenderShared& shared) {
    const std::filesystem::path file = mission_file(root, mission);
    KR_TRY(loaded, assets::load_mission_by_path(file));
    // A bare file name such as "a.ron" has no parent folder, so the root serves as the base;
    // "maps/a.ron" gives "maps".
    const std::filesystem::path base = file.has_parent_path() ? file.parent_path() : root;
    KR_TRY(registry, mission_registry(root, *loaded));
    std::vector<assets::FieldRecord> definition_records;
    definition_records.reserve(registry->entries.size());
    for (const assets::DefRegistryEntry& entry : registry->entries) {
        definition_records.push_back(scene_object_from_desc(entry.record));
    }
    // The addresses are taken in a second pass, once definition_records has stopped growing.
    // Adding a record after this point could move the others and leave these pointers dangling.
    std::vector<const assets::FieldRecord*> definitions;
    definitions.reserve(definition_records.size());
    for (const assets::FieldRecord& record : definition_records) {
        definitions.push_back(&record);
    }
    // Owns the records that `objects` points into, so it must neither change nor go away before
    // the animated pass below has run.
    const std::vector<assets::FieldRecord> top = assets::flatten_mission_objects(*loaded);
    std::vector<const assets::FieldRecord*> objects;
    for (const assets::FieldRecord& record : top) {
        const std::vector<const assets::FieldRecord*> tree = assets::collect_object_tree(record);
        objects.insert(objects.end(), tree.begin(), tree.end());
    }

    // The services hold references to these locals, and the shape builder holds one to the host,
    // so the host is declared first and both outlive the scene build.
    RegistryShapeHost host(shared.textures, shared.lines);
    MeshSetSceneShapes shapes(host);
    SceneServices services{.images = shared.scene_images,
                           .shapes = shapes,
                           .lines = shared.lines,
                           .clock = shared.clock,
                           .lighting_log = shared.lighting_log,
                           .load_stats = shared.load_stats};
    const auto keep_static = [](const assets::FieldRecord& object) {
        return !is_animated_class(object.class_name);
    };
    KR_TRY(scene, build_scene(root, base, objects, definitions, keep_static, services));
    MissionScene out;
    out.scene = std::move(scene).value();
    // Runs after the static build, so its warnings follow the lines that build wrote.
    out.animated = animated_objects(root, base, objects, *registry, shared.lines);
    return out;
}

assets::FieldRecord scene_object_from_desc(const assets::FieldRecord& desc) {
    return desc;
}

std::vector<assets::FieldRecord> scene_objects_from_descs(
    std::span<const assets::FieldRecord> descs) {
    return {descs.begin(), descs.end()};
}

void log_texture_cache_sizes(RenderShared& shared) {
    // Checked before the call below, so the cache figures are not gathered when nobody will read
    // them.
    if (!load_stats_enabled(shared.load_stats)) {
        return;
    }
    log_texture_cache_stats(texture_cache_stats(shared.textures), "texture caches after trim",
                            shared.load_stats);
}

void log_preload_total(RenderShared& shared, std::int64_t start_us) {
    log_elapsed_since("preload total", start_us, shared.load_stats);
}

}  // namespace kr::render::scene
