#include "engine/window/scene_layers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/host/game_step.h"
#include "engine/window/frame_draw.h"
#include "menu/toolkit_painter.h"
#include "platform/clock.h"
#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/frame.h"
#include "render/loadstats/load_stats.h"

namespace kr::engine {

SceneLayers::SceneLayers() : shared(std::make_shared<render::RenderShared>(scene_render_lines())) {}

SceneFrame& scene_frame(Engine& engine) {
    FrameState& frame = *engine.graphics->frame;
    if (!frame.scene) {
        frame.scene = std::make_shared<SceneFrame>();
        auto* layers = dynamic_cast<SceneLayers*>(engine.layers.get());
        frame.scene->shared = layers != nullptr
                                  ? layers->shared
                                  : std::make_shared<render::RenderShared>(scene_render_lines());
    }
    return *frame.scene;
}

render::RenderSettings SceneLayers::first_run_settings(const Engine& engine) const {
    return first_run_render_settings(engine);
}

// ---- The frame ----

bool SceneLayers::render_free_view(Engine& engine, const render::DrawTarget& target,
                                   const ViewerCamera& camera, float seconds) {
    FrameState& frame = *engine.graphics->frame;
    // The viewer draws no effects: the game's explosion requests would only
    // pile up.
    engine.host->client.event_sounds.effect_requests.clear();
    if (!frame.scene || !frame.scene->renderer) {
        return false;
    }
    // The whole target with the default field of view.
    render::RenderView view;
    view.position = {camera.x, camera.y, camera.z};
    view.yaw = camera.yaw;
    view.pitch = camera.pitch;
    const bool drawn = held_by(engine.link_keeper.get(), [&] {
        return render::render_frame(
            *frame.scene->renderer,
            {target.device, target.queue, target.view, target.width, target.height}, view, seconds);
    });
    frame.scene->drawn_view = view;
    if (drawn && frame.renderer_ready) {
        frame.renderer_ready = false;
        load_stats_mark(engine, "first game frame drawn");
    }
    return drawn;
}

std::optional<float> SceneLayers::tank_camera_fov(Engine& engine) {
    return local_tank_camera_fov(engine.host->link, engine.host->world, engine.host->client);
}

bool SceneLayers::read_aim_mode(Engine& engine) {
    return engine::read_aim_mode(engine.host->world, engine.host->user);
}

std::optional<render::CameraPose> SceneLayers::prepare_world(Engine& engine) {
    HostContext& host = *engine.host;
    FrameState& frame = *engine.graphics->frame;
    if (!frame.scene) {
        return std::nullopt;
    }
    SceneFrame& scene = *frame.scene;
    // The effect events of the steps since the last frame are this frame's.
    scene.effect_events = std::exchange(host.client.event_sounds.effect_requests, {});
    scene.explosion_starts.clear();
    for (const EffectRequest& event : scene.effect_events) {
        scene.explosion_starts.push_back(
            {event.explosion, event.position.x, event.position.y, event.position.z});
    }
    scene.world.reset();
    if (!scene.scene) {
        return std::nullopt;
    }
    scene.world = prepare_world_for_frame(host.link, host.world, host.client, host.frame,
                                          host.session, host.user.vars, host.console.key_functions);
    if (!scene.world) {
        return std::nullopt;
    }
    scene.light_sources = collect_light_sources(host.world, host.frame);
    return scene.world->camera;
}

bool SceneLayers::build_game_view(Engine& engine, std::uint32_t width, std::uint32_t height,
                                  std::uint64_t ms, float /*vertical_fov_degrees*/) {
    FrameState& frame = *engine.graphics->frame;
    HostContext& host = *engine.host;
    std::optional<render::CameraPose> camera;
    float fov = horizontal_fov_degrees(host.console.key_functions.camera_fov, std::nullopt);
    if (frame.scene && frame.scene->world) {
        camera = frame.scene->world->camera;
        fov = frame.scene->world->fov;
    }
    std::optional<menu::HudView> view =
        engine::build_game_view(host, width, height, ms, camera, fov);
    const bool shown = view.has_value();
    if (frame.scene) {
        frame.scene->hud_view = std::move(view);
    }
    return shown;
}

void SceneLayers::run_hud_frame(Engine& engine, render::GuiLayer& layer, float width, float height,
                                double seconds) {
    SceneFrame& scene = scene_frame(engine);
    const double delta = scene.hud_seconds ? seconds - *scene.hud_seconds : 0.0;
    scene.hud_seconds = seconds;
    // The toolkit sizes its screen as the window's pixels over the zoom.
    const auto pixels = [&](float points) {
        return static_cast<std::uint32_t>(std::lround(std::max(points * layer.zoom, 0.0f)));
    };
    render::begin_gui_frame(layer, pixels(width), pixels(height), static_cast<float>(delta));
    if (scene.hud_view) {
        if (!scene.hud_textures) {
            scene.hud_textures = menu::HudTextures{engine.asset_dir, {}, {}, {}};
        }
        menu::ToolkitPainter painter(layer);
        menu::hud_ui(painter, *scene.hud_view, *scene.hud_textures);
        scene.hud_painted = std::move(painter.painted);
    } else {
        scene.hud_painted.clear();
    }
    render::end_gui_frame(layer);
    // The view is the HUD's to consume.
    scene.hud_view.reset();
}

void SceneLayers::drop_world(Engine& engine) {
    FrameState& frame = *engine.graphics->frame;
    if (frame.scene) {
        frame.scene->world.reset();
    }
}

bool SceneLayers::draw_scene(Engine& engine, const render::DrawTarget& target, float seconds) {
    FrameState& frame = *engine.graphics->frame;
    if (!frame.scene || !frame.scene->renderer || !frame.scene->scene || !frame.scene->world) {
        return false;
    }
    SceneFrame& scene = *frame.scene;
    render::Renderer& renderer = *scene.renderer;
    WorldFrame& world = *scene.world;
    const render::scene::RenderScene& rs = *scene.scene;

    // Moving instances first, then the map objects; each stands in the
    // ground's light under it.
    std::vector<render::DynamicInstance> instances;
    std::vector<render::InstanceState> states;
    instances.reserve(world.moving_instances.size() + world.map_object_instances.size());
    states.reserve(instances.capacity());
    for (std::size_t i = 0; i < world.moving_instances.size(); ++i) {
        instances.push_back(std::move(world.moving_instances[i]));
        render::InstanceState state;
        state.casts_shadow = true;
        if (i < world.moving_material_times.size()) {
            state.ifl_states = std::move(world.moving_material_times[i]);
        }
        states.push_back(std::move(state));
    }
    for (std::size_t i = 0; i < world.map_object_instances.size(); ++i) {
        instances.push_back(std::move(world.map_object_instances[i]));
        render::InstanceState state;
        if (i < world.map_object_lighting.size()) {
            state.ifl_states = std::move(world.map_object_lighting[i].material_times);
        }
        states.push_back(std::move(state));
    }
    for (render::DynamicInstance& instance : instances) {
        instance.light =
            render::scene::terrain_light_level_at(rs, instance.model[12], instance.model[13]);
    }
    render::build_dynamic_instances_default(renderer, target.queue, instances, states);
    if (scene.effects) {
        render::prepare_dynamic_frame(renderer, target.queue, *scene.effects);
    } else {
        renderer.pending_sprites.clear();
    }
    renderer.pending_sprites.push_back(std::move(world.sprites));

    render::RenderView view;
    view.position = {world.camera.x, world.camera.y, world.camera.z};
    view.yaw = world.camera.yaw;
    view.pitch = world.camera.pitch;
    view.fov = vertical_fov_degrees(world.fov, target.width, target.height);
    // The first frame of a mission compiles the shaders' variants inside
    // this submit: seconds on a slow machine.
    const bool drawn = held_by(engine.link_keeper.get(), [&] {
        return render::render_frame(
            renderer, {target.device, target.queue, target.view, target.width, target.height}, view,
            seconds);
    });
    if (!draw_states_after_scene) {
        draw_states_after_scene = target.device.draw_state_counts();
    }
    scene.drawn_view = view;
    scene.world.reset();
    return drawn;
}

void SceneLayers::warm_up_pipelines(Engine& engine, std::uint32_t width, std::uint32_t height) {
    // A mission built while the menu still shows (a join waiting for its
    // spawn) is the one the next game frame draws: its states come first,
    // before the next Quick Play's.
    if (const std::shared_ptr<SceneFrame>& scene = engine.graphics->frame->scene;
        mission_warm_up && scene && scene->renderer && scene->scene) {
        mission_warm_up =
            step_mission_warm_up(*scene->renderer, *scene->scene, engine, width, height);
        return;
    }
    step_scene_warm_up(warm_up, engine, width, height);
}

void SceneLayers::frame_shown(Engine& engine, bool menu) {
    // Once a process: a window made again for a new display mode is no
    // start.
    if (start_logged) {
        return;
    }
    start_logged = true;
    render::log_elapsed_since(
        menu ? "process start to the first menu frame" : "process start to the first frame",
        platform::process_start_us(), shared->load_stats);
    flush_render_lines(engine);
}

void SceneLayers::load_stats_mark(Engine& engine, const char* label) {
    FrameState& frame = *engine.graphics->frame;
    if (!frame.scene) {
        return;
    }
    render::LoadStats& stats = frame.scene->shared->load_stats;
    if (render::load_stats_enabled(stats)) {
        // Programs the mission's load compiled are what the warm-up missed.
        const render::gpu::ProgramCounts now = engine.graphics->device.program_counts();
        stats.write("programs: " + std::to_string(now.compiled - programs_at_rebuild.compiled) +
                    " compiled, " +
                    std::to_string(now.from_binary - programs_at_rebuild.from_binary) +
                    " from kept binaries, " +
                    std::to_string(now.shared - programs_at_rebuild.shared) + " shared");
        // Draw states the load and this frame drew first are what the
        // warm-up did not draw ahead: the driver made their code just now.
        const render::gpu::DrawStateCounts states = engine.graphics->device.draw_state_counts();
        const render::gpu::DrawStateCounts scene_drawn = draw_states_after_scene.value_or(states);
        const std::uint64_t before = draw_states_at_rebuild.drawn_cold;
        stats.write("draw states: " + std::to_string(draw_states_at_rebuild.warmed) +
                    " warmed ahead, " + std::to_string(before) +
                    " drawn before; first drawn in the mission: " +
                    std::to_string(scene_drawn.drawn_cold - before) + " by the scene, " +
                    std::to_string(states.drawn_cold - scene_drawn.drawn_cold) + " by the HUD");
    }
    render::load_stats_mark(label, true, stats);
    flush_render_lines(engine);
}

}  // namespace kr::engine
