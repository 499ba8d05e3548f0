#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "assets/data/registry.h"
#include "platform/result.h"
#include "render/scene/animated_instances.h"
#include "render/scene/render_scene.h"

namespace kr::render {
struct RenderShared;
}

namespace kr::render::scene {

// A mission seen without a running game: its static scene, and its boost
// pads and power-ups (which the static scene leaves out) as animated
// objects, in mission order.
struct MissionScene {
    RenderScene scene;
    std::vector<AnimatedObject> animated;
};

// The mission `mission` of the asset directory `root`: a text ending in
// ".ron" (any letter case) is the mission file's path, anything else an id
// read from "missions/{id in lower case}.ron". The definitions are the nine
// definition files' in load order followed by the mission's own, in a
// registry of this build alone. A boost pad or power-up whose "def" names no
// definition is reported ("\twarning: {class} {name}: no def") and left out.
// The error is the mission reader's, a definition file's or the scene
// build's text.
Result<MissionScene> build_mission_scene(const std::filesystem::path& root,
                                         std::string_view mission, RenderShared& shared);

// The record the scene build takes of a definition or a mission object: a
// deep copy, children included.
assets::FieldRecord scene_object_from_desc(const assets::FieldRecord& desc);
std::vector<assets::FieldRecord> scene_objects_from_descs(
    std::span<const assets::FieldRecord> descs);

// The two load-statistics lines of a mission load, written only when the
// statistics are on: "texture caches after trim: layers {} MB, normal maps
// {} MB, mips {} MB" of the shared caches, and "preload total: {} ms" (one
// decimal) since `start_us` by the shared clock.
void log_texture_cache_sizes(RenderShared& shared);
void log_preload_total(RenderShared& shared, std::int64_t start_us);

}  // namespace kr::render::scene
