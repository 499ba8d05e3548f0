#pragma once

// The loaded mission's scene: its objects and definitions, and the render
// scene built of them.

#include <filesystem>
#include <span>
#include <vector>

#include "assets/data/registry.h"
#include "engine/window/mission_scene_inputs.h"
#include "engine/world/game.h"
#include "platform/result.h"
#include "render/render_shared.h"
#include "render/scene/render_scene.h"

namespace kr::engine {

struct Engine;

// The loaded mission's objects with each field list rebuilt in order: a
// field removes the earlier ones of its key (ASCII case-insensitive), an
// empty value then deletes it, so the last occurrence wins.
std::vector<assets::FieldRecord> scene_objects_from_mission(
    std::span<const assets::FieldRecord> objects);

// The game's static filter: boost pads and power-ups are drawn as moving
// shapes, flags too while `flags_dynamic`; every other class stays static.
bool keep_static_in_game(const assets::FieldRecord& object, bool flags_dynamic);

// The inputs of a loaded mission's scene, with these definitions.
MissionSceneInputs mission_scene_inputs(const LoadedMission& mission,
                                        const assets::DefRegistry& definitions,
                                        const std::filesystem::path& mission_dir, bool full);
// The render scene of those inputs.
Result<render::scene::RenderScene> build_mission_scene(Engine& engine, render::RenderShared& shared,
                                                       const MissionSceneInputs& inputs);

}  // namespace kr::engine
