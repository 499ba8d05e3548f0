// The CPU part of loading a mission to its first frame: the render scene of
// a built-in mission (terrain grid, placements, light bake, sky) built from
// the shipped files. Images decode to a flat stand-in and every shape is a
// box, so what is measured is the scene's own work, the bake above all.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/data/mission.h"
#include "assets/data/mission_flat.h"
#include "render/scene/render_scene.h"
#include "render/scene/scene_fixtures.h"
#include "support/builtin_registry.h"

namespace {

void BM_BuildMissionScene(benchmark::State& state, const char* id) {
    const std::filesystem::path root = KR_BUILTIN_DIR;
    const auto mission =
        kr::assets::load_mission_by_path(root / "missions" / (std::string(id) + ".ron"));
    if (!mission.ok()) {
        state.SkipWithError(mission.error().c_str());
        return;
    }
    std::vector<kr::assets::FieldRecord> top;
    for (const auto& object : mission->objects) {
        top.push_back(kr::assets::mission_object_to_generic(object));
    }
    std::vector<const kr::assets::FieldRecord*> objects;
    for (const auto& t : top) {
        for (const auto* r : kr::assets::collect_object_tree(t)) {
            objects.push_back(r);
        }
    }
    const kr::assets::DefRegistry registry = kr::test::builtin_registry();
    std::vector<const kr::assets::FieldRecord*> defs;
    for (const auto& entry : registry.entries) {
        defs.push_back(&entry.record);
    }
    for (auto _ : state) {
        kr::test::SceneRig rig;
        auto scene = kr::render::scene::build_scene(root, root / "missions", objects, defs, {},
                                                    rig.services);
        if (!scene.ok()) {
            state.SkipWithError(scene.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(scene->light_map.texels.data());
    }
}

BENCHMARK_CAPTURE(BM_BuildMissionScene, kr1_5, "kr1_5")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildMissionScene, kr3_5, "kr3_5")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
