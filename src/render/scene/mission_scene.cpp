#include "render/scene/mission_scene.h"

#include <string>
#include <vector>

#include "assets/data/def_convert.h"
#include "assets/data/mission.h"
#include "assets/data/mission_flat.h"
#include "assets/data/registry.h"
#include "platform/user_dir.h"
#include "render/line_sink.h"
#include "render/registry_shape_host.h"
#include "render/render_shared.h"
#include "render/textures/scene_image.h"

namespace kr::render::scene {

Result<RenderScene> build_mission_scene(const std::filesystem::path& assets, std::string_view name,
                                        RenderShared& shared) {
    const std::filesystem::path missions = assets / "missions";
    const auto mission = assets::load_mission_by_path(missions / (std::string(name) + ".ron"));
    if (!mission.ok()) {
        return err(mission.error());
    }
    std::vector<assets::FieldRecord> top;
    for (const auto& object : mission->objects) {
        top.push_back(assets::mission_object_to_generic(object));
    }
    std::vector<const assets::FieldRecord*> objects;
    for (const auto& t : top) {
        for (const assets::FieldRecord* r : assets::collect_object_tree(t)) {
            objects.push_back(r);
        }
    }
    std::vector<assets::Def> defs;
    for (const auto category : assets::kDefFileCategories) {
        auto loaded = assets::load_defs_file(assets, category);
        if (loaded.ok()) {
            defs.insert(defs.end(), loaded->begin(), loaded->end());
        }
    }
    assets::DefRegistry registry;
    for (const assets::Def& def : defs) {
        assets::register_def(registry, def);
    }
    std::vector<const assets::FieldRecord*> definitions;
    for (const auto& entry : registry.entries) {
        definitions.push_back(&entry.record);
    }
    RegistryShapeHost host(shared.textures);
    MeshSetSceneShapes shapes(host);
    SceneServices services{.images = shared.scene_images,
                           .shapes = shapes,
                           .lines = standard_error_lines(),
                           .clock = shared.clock,
                           .lighting_log = shared.lighting_log,
                           .load_stats = shared.load_stats};
    return build_scene(
        assets, missions, objects, definitions, [](const assets::FieldRecord&) { return true; },
        services);
}

}  // namespace kr::render::scene
