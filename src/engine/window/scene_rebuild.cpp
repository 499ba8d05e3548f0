/*
 * Builds the render scene and renderer of the loaded mission and keeps the renderer in step with
 * the user's graphics settings. Mission objects and definitions are first copied into a
 * MissionSceneInputs, which either matches what the menu's warm-up already built or goes through
 * build_mission_scene. rebuild_scene then makes or takes a renderer, preloads its shapes and
 * textures, and stores everything in the SceneFrame together with a settings snapshot.
 * push_graphics_settings later compares the current variables with that snapshot, so it has work
 * only after a rebuild has stored both scene and snapshot.
 */
#include "engine/window/scene_rebuild.h"

#include <string>
#include <utility>

#include "assets/field_list.h"
#include "engine/console/console_log.h"
#include "engine/host/game_step.h"
#include "engine/window/scene_layers.h"
#include "engine/window/scene_lines.h"
#include "engine/window/scene_settings.h"
#include "platform/ascii.h"
#include "render/effects_gpu/resource_reuse.h"
#include "render/loadstats/load_stats.h"
#include "render/registry_shape_host.h"
#include "render/textures/texture_caches.h"
#include "render/world_passes.h"

namespace kr::engine {

namespace {

// Gathers the shapes and textures that the definitions, the mission directory and the scene call
// for, and loads them into the renderer. Both callers check first that a renderer was made, and
// engine.graphics must be set.
void preload_scene(Engine& engine, const render::scene::RenderScene& scene,
                   render::Renderer& renderer) {
    GraphicsState& graphics = *engine.graphics;
    const HostContext& host = *engine.host;
    const SceneResources resources =
        collect_preload_resources(host.data.defs, host.data.asset_dir,
                                  current_mission_dir(host.data, host.loading, host.rules), scene);
    render::preload_shapes(renderer, graphics.device, graphics.queue, resources.shapes,
                           resources.textures, scene.effect_defs);
}

}  // namespace

// The renderer keeps a pointer to `shared`, so `shared` has to outlive it. An error becomes a
// console warning and an empty result, which callers must expect.
std::optional<render::Renderer> SceneLayers::make_renderer(Engine& engine,
                                                           const render::scene::RenderScene& scene,
                                                           render::RenderShared& shared,
                                                           const render::RenderSettings& settings) {
    GraphicsState& graphics = *engine.graphics;
    Result<render::Renderer> made =
        render::create_renderer(graphics.device, graphics.queue, graphics.frame->surface_format,
                                render::renderer_scene_of(scene), settings, shared);
    if (!made) {
        // The counter goes up for a failed attempt too; on success count_renderer raises it, so
        // each call adds exactly one.
        ++renderers_created;
        console_log(engine.host->console.log, LogLevel::warning, "scene: " + made.error());
        return std::nullopt;
    }
    count_renderer(engine, settings);
    return std::move(made).value();
}

// Separate from make_renderer because a renderer taken from the warm-up is counted and logged here
// without being created again.
void SceneLayers::count_renderer(Engine& engine, const render::RenderSettings& settings) {
    ++renderers_created;
    console_log(engine.host->console.log, LogLevel::normal,
                "Renderer: " + render::describe_render_settings(settings));
}

// Does nothing until a scene and a settings snapshot exist. Otherwise it reads the variables anew
// and acts on the difference: a terrain.tex_detail going from 0 to 1 makes a new renderer, while a
// video.render_scale going from 1.0 to 0.75 alone changes the present one.
void SceneLayers::push_graphics_settings(Engine& engine) {
    if (!engine.graphics || !engine.graphics->frame || !engine.graphics->frame->scene) {
        return;
    }
    SceneFrame& scene = *engine.graphics->frame->scene;
    if (!scene.scene || !scene.settings_snapshot) {
        return;
    }
    const render::RenderSettings wanted =
        read_render_settings(engine.host->user.vars, first_run_settings(engine));
    switch (compare_render_settings(*scene.settings_snapshot, wanted)) {
        case SettingsChange::none:
            return;
        case SettingsChange::rebuild: {
            // The old renderer goes first: its GPU objects are not reused.
            scene.renderer.reset();
            // Made from the scene already held, so a settings change does not read the mission
            // again, and the effects and world state stay as they are.
            scene.renderer = make_renderer(engine, *scene.scene, *scene.shared, wanted);
            if (scene.renderer) {
                preload_scene(engine, *scene.scene, *scene.renderer);
            }
            render::trim_texture_caches(scene.shared->textures);
            break;
        }
        case SettingsChange::in_place:
            if (scene.renderer) {
                render::Renderer& r = *scene.renderer;
                // Goes before the whole-struct copy: the scale this call leaves in r.settings is
                // saved and put back afterwards, so the copy cannot replace it with the raw wanted
                // value.
                render::set_render_scale(r, wanted.render_scale);
                const float scale = r.settings.render_scale;
                r.settings = wanted;
                r.settings.render_scale = scale;
                // The post stage holds its own copy of the extras, which assigning r.settings does
                // not reach.
                if (r.post) {
                    r.post->extras.bloom = wanted.graphics.bloom;
                    r.post->extras.ao_strength = wanted.graphics.ao_strength;
                }
            }
            break;
    }
    // Stored even when no renderer could be made, so the same settings compare as unchanged next
    // time and the creation is not repeated on every call.
    scene.settings_snapshot = wanted;
    // Creation and preload queue their lines; they reach the console log only through this flush
    // on the engine thread.
    flush_render_lines(engine);
}

// Works on copies and leaves the mission's records alone. For example, the fields a=1, b=2, A=3
// come out as b=2, A=3: the repeated key moves to the end, in its last spelling.
std::vector<assets::FieldRecord> scene_objects_from_mission(
    std::span<const assets::FieldRecord> objects) {
    std::vector<assets::FieldRecord> out;
    out.reserve(objects.size());
    for (const assets::FieldRecord& object : objects) {
        assets::FieldRecord record = object;
        record.fields.clear();
        for (const auto& [key, value] : object.fields) {
            // Removal comes before the test for an empty value, so a=1 followed by an empty a
            // leaves no such field at all.
            assets::remove_named_fields(record.fields, key);
            if (!value.empty()) {
                record.fields.emplace_back(key, value);
            }
        }
        out.push_back(std::move(record));
    }
    return out;
}

bool keep_static_in_game(const assets::FieldRecord& object, bool flags_dynamic) {
    const std::string_view c = object.class_name;
    if (equals_ignore_ascii_case(c, "boost") || equals_ignore_ascii_case(c, "powerup")) {
        return false;
    }
    return !(flags_dynamic && equals_ignore_ascii_case(c, "flag"));
}

// Copies the records, so the result does not depend on the mission or registry staying alive: the
// warm-up empties its registry yet keeps its inputs for comparison. The warm-up and rebuild_scene
// both come through here, which lets equal missions compare as equal inputs.
MissionSceneInputs mission_scene_inputs(const LoadedMission& mission,
                                        const assets::DefRegistry& definitions,
                                        const std::filesystem::path& mission_dir, bool full) {
    MissionSceneInputs inputs;
    std::vector<assets::FieldRecord> listed;
    listed.reserve(mission.objects.size());
    for (const auto& [number, record] : mission.objects) {
        listed.push_back(record);
    }
    inputs.objects = scene_objects_from_mission(listed);
    inputs.definitions.reserve(definitions.entries.size());
    for (const assets::DefRegistryEntry& entry : definitions.entries) {
        inputs.definitions.push_back(entry.record);
    }
    inputs.mission_dir = mission_dir;
    inputs.full = full;
    return inputs;
}

// Hands the builder pointers into `inputs`, which must stay unchanged during the call. Lines
// written while building are only queued, so the caller has to flush them.
Result<render::scene::RenderScene> build_mission_scene(Engine& engine, render::RenderShared& shared,
                                                       const MissionSceneInputs& inputs) {
    HostContext& host = *engine.host;
    std::vector<const assets::FieldRecord*> object_refs;
    object_refs.reserve(inputs.objects.size());
    for (const assets::FieldRecord& object : inputs.objects) {
        object_refs.push_back(&object);
    }
    std::vector<const assets::FieldRecord*> definitions;
    definitions.reserve(inputs.definitions.size());
    for (const assets::FieldRecord& record : inputs.definitions) {
        definitions.push_back(&record);
    }
    // The game draws power-ups, boost pads and flags as moving shapes; the
    // mission viewer has no game to draw them and keeps them in the scene.
    const render::scene::KeepStatic keep =
        inputs.full ? render::scene::KeepStatic(
                          [](const assets::FieldRecord& o) { return keep_static_in_game(o, true); })
                    : render::scene::KeepStatic([](const assets::FieldRecord&) { return true; });
    // The host, the shape set and the services refer to one another and to `shared`; they are
    // locals that live just for this build.
    render::RegistryShapeHost shapes_host(shared.textures);
    render::scene::MeshSetSceneShapes shapes(shapes_host);
    render::scene::SceneServices services{.images = shared.scene_images,
                                          .shapes = shapes,
                                          .lines = scene_render_lines(),
                                          .clock = shared.clock,
                                          .lighting_log = shared.lighting_log,
                                          .load_stats = shared.load_stats};
    return render::scene::build_scene(host.data.asset_dir, inputs.mission_dir, object_refs,
                                      definitions, keep, services);
}

// Requires engine.graphics and its frame. The new scene and renderer are completed in locals and
// moved into the SceneFrame near the end, so a scene that fails to build leaves the previous one
// in place.
void SceneLayers::rebuild_scene(Engine& engine) {
    HostContext& host = *engine.host;
    FrameState& frame = *engine.graphics->frame;
    SceneFrame& scene = scene_frame(engine);
    // Cleared before any early return, so a mission that fails to build is not tried again until
    // something sets the request anew.
    host.frame.scene_rebuild_requested = false;
    render::LoadStats& stats = scene.shared->load_stats;
    render::load_stats_begin("scene rebuild", stats);
    render::load_stats_mark("scene rebuild starts", false, stats);
    // Both counts are taken before any renderer work, so they leave out whatever this rebuild
    // adds.
    programs_at_rebuild = engine.graphics->device.program_counts();
    draw_states_at_rebuild = engine.graphics->device.draw_state_counts();
    draw_states_after_scene.reset();
    const std::int64_t started_us = scene.shared->clock.now_us();

    // Without a mission everything drawn from one is dropped. The settings snapshot may stay,
    // since push_graphics_settings also asks for a scene.
    if (!host.mission.loaded) {
        scene.scene.reset();
        scene.effects.reset();
        scene.light_effects.fire_sources.clear();
        scene.renderer.reset();
        scene.world.reset();
        scene.hud_view.reset();
        frame.has_scene = false;
        frame.scene_display_name.clear();
        return;
    }
    const MissionSceneInputs inputs = mission_scene_inputs(
        *host.mission.loaded, host.data.defs,
        current_mission_dir(host.data, host.loading, host.rules), !frame.free_camera);
    const render::RenderSettings settings =
        read_render_settings(host.user.vars, first_run_settings(engine));
    // The menu's warm-up most often built this very scene with its renderer
    // (the map Quick Play picks): the mission takes both whole.
    std::optional<render::scene::RenderScene> built;
    std::optional<render::Renderer> made;
    // Succeeds only if the warm-up has reached its draws and both its inputs and its settings
    // equal these. A single differing setting, even one that could be changed in place, means
    // building here.
    if (std::optional<WarmUpScene> warm = take_warm_up_scene(warm_up, inputs, settings)) {
        render::load_stats_mark("scene + renderer taken from the menu's warm-up", false, stats);
        built = std::move(warm->scene);
        made = std::move(warm->renderer);
        // The decoded caches the mission's later loads go through are the
        // frame state's.
        made->shared = scene.shared.get();
    } else {
        // The lambda ends the stopwatch's life with the build, so the flush and the error handling
        // below are not timed.
        Result<render::scene::RenderScene> outcome = [&] {
            // Its line is written as it goes.
            const render::Stopwatch watch("build_scene", stats);
            return build_mission_scene(engine, *scene.shared, inputs);
        }();
        // Comes before the error check, so warnings queued by a failed build still reach the log.
        flush_render_lines(engine);
        if (!outcome) {
            console_log(host.console.log, LogLevel::warning, "scene: " + outcome.error());
            return;
        }
        built = std::move(outcome).value();
    }
    console_log(host.console.log, LogLevel::normal,
                "Scene built: " + built->display_name + " (" +
                    std::to_string(built->terrain_vertices.size()) + " terrain vertices)");
    // The viewer's camera is placed only when no scene was there before; rebuilding over an
    // existing scene keeps the camera where the user left it.
    if (!scene.scene) {
        std::optional<assets::Point3> spawn;
        if (built->spawn_point) {
            spawn = assets::Point3{(*built->spawn_point)[0], (*built->spawn_point)[1],
                                   (*built->spawn_point)[2]};
        }
        const render::CameraPose pose = render::shell_camera_pose(spawn);
        frame.viewer_camera = {pose.x, pose.y, pose.z, pose.yaw, pose.pitch};
    }
    // Records the settings this renderer is made with, which push_graphics_settings takes as its
    // point of comparison.
    scene.settings_snapshot = settings;

    if (made) {
        count_renderer(engine, made->settings);
    } else {
        // The new renderer is made for the new scene; the old one's meshes
        // and textures move over when both share a render key.
        made = make_renderer(engine, *built, *scene.shared, settings);
        if (made && scene.renderer) {
            render::reuse_renderer_resources(*made, std::move(*scene.renderer));
        } else if (made) {
            // The first mission takes what the menu's warm-up loaded.
            if (std::optional<render::Renderer> warm = take_warm_up_renderer(warm_up)) {
                render::reuse_renderer_resources(*made, std::move(*warm));
            }
        }
    }
    // After a move the optional still holds the emptied renderer. Resetting it before the preload
    // releases what the new one did not take over before more is loaded.
    scene.renderer.reset();
    frame.renderer_ready = true;
    if (made) {
        preload_scene(engine, *built, *made);
    }
    render::scene::log_preload_total(*scene.shared, started_us);
    render::trim_texture_caches(scene.shared->textures);
    render::scene::log_texture_cache_sizes(*scene.shared);
    render::load_stats_mark("scene + renderer ready", false, stats);
    mission_warm_up = made.has_value();
    scene.renderer = std::move(made);
    // The effects and the display name are read from `built` here because it is moved away a few
    // lines below.
    scene.effects = render::create_effects_state(built->effect_defs);
    frame.has_scene = true;
    frame.scene_display_name = built->display_name;
    scene.world.reset();
    scene.hud_view.reset();
    scene.scene = std::move(*built);
    // Must follow the move, as it reads the scene from its final place.
    render::scene::rebuild_effect_emitters(scene.light_effects, *scene.scene, host.data.asset_dir);
    flush_render_lines(engine);
}

}  // namespace kr::engine
