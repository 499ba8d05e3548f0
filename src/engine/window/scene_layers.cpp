/*
 * Keeps the render scene in step with the mission and draws it. rebuild_scene builds the scene and
 * its renderer, or takes both from the menu's warm-up, with settings read from the user's
 * variables. A game frame then starts with prepare_world, goes on to the effects, lights and
 * flames, and ends in draw_scene, which uses up the prepared world. These steps share the
 * SceneFrame on the frame state, whose parts may be missing, so they test for what they need.
 * Lines from builds and preloads wait in one queue until they are flushed to the console.
 */
#include "engine/window/scene_layers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>

#include "assets/field_list.h"
#include "assets/layout.h"
#include "engine/console/console_log.h"
#include "engine/host/game_step.h"
#include "engine/window/frame_draw.h"
#include "game/shape_layout.h"
#include "menu/toolkit_painter.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/decimal_text.h"
#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/effects_gpu/resource_reuse.h"
#include "render/frame.h"
#include "render/loadstats/load_stats.h"
#include "render/registry_shape_host.h"
#include "render/scene/light_map.h"
#include "render/textures/texture_caches.h"
#include "render/world_passes.h"
#include "shell/setting_keys.h"

namespace kr::engine {

namespace {

// The key's number, or none when its text is empty.
std::optional<float> number_of(const shell::Vars& vars, std::string_view key) {
    const std::string text = shell::get_setting_string(vars, key);
    if (text.empty()) {
        return std::nullopt;
    }
    return static_cast<float>(platform::parse_number_lenient(text));
}

// Empty text counts as absent, which is how a caller knows to keep its first-run value.
bool present(const shell::Vars& vars, std::string_view key) {
    return !shell::get_setting_string(vars, key).empty();
}

// Not-a-number counts as the low end.
float clamped(float v, float lo, float hi) {
    // std::clamp would let not-a-number through, because comparisons with it are false, and a
    // later cast to an integer would be undefined.
    return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

// The fraction cut off, held to 0..most.
std::uint32_t whole_of(const shell::Vars& vars, std::string_view key, std::uint32_t fallback,
                       std::uint32_t most) {
    const std::optional<float> v = number_of(vars, key);
    if (!v) {
        return fallback;
    }
    // The value is clamped before the cast, since a float outside the integer's range has no
    // defined conversion. With a limit of 8, a text of 2.9 gives 2, -1 gives 0 and 20 gives 8.
    return static_cast<std::uint32_t>(std::trunc(clamped(*v, 0.0f, static_cast<float>(most))));
}

float float_of(const shell::Vars& vars, std::string_view key, float fallback, float lo, float hi) {
    const std::optional<float> v = number_of(vars, key);
    // The limits apply to the user's number; the fallback is returned as it is.
    return v ? clamped(*v, lo, hi) : fallback;
}

// Compares the settings outside the graphics extras that a living renderer cannot take over: a
// difference in one of them calls for a new renderer.
bool same_detail(const render::RenderSettings& a, const render::RenderSettings& b) {
    return a.anisotropy == b.anisotropy && a.mip_reduction == b.mip_reduction &&
           a.sky_mip_reduction == b.sky_mip_reduction && a.tex_detail == b.tex_detail;
}

// The load statistics and scene warnings of the render side: kept under a
// lock (the scene build and the preload write from their workers) and
// handed to the console log on the engine thread.
struct QueuedLines final : render::KeptLines {
    void flush(ConsoleLog& console) {
        for (const std::string& line : take()) {
            console_log(console, LogLevel::normal, line);
        }
    }
};

QueuedLines& render_lines() {
    // Made on first use and kept until the process ends, so every render state and scene build set
    // up here writes to the same queue.
    static QueuedLines lines;
    return lines;
}

void flush_render_lines(Engine& engine) {
    render_lines().flush(engine.host->console.log);
}

// Splits the sixteen values into four groups of four in their stored order: element 13 becomes
// block[3][1].
render::PlacementBlock placement_of(const render::Mat4& m) {
    render::PlacementBlock block{};
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t r = 0; r < 4; ++r) {
            block[c][r] = m[c * 4 + r];
        }
    }
    return block;
}

// Loads the shapes and textures the scene needs ahead of its first frame. The mission folder is
// asked of the host again, so the host must still be on the mission the scene was built for.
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

// The render state is held by shared pointer because the scene frame keeps it too, and either may
// go first.
SceneLayers::SceneLayers() : shared(std::make_shared<render::RenderShared>(render_lines())) {}

SceneFrame& scene_frame(Engine& engine) {
    FrameState& frame = *engine.graphics->frame;
    if (!frame.scene) {
        frame.scene = std::make_shared<SceneFrame>();
        // The frame normally uses the layers' render state, caches included. When the engine has
        // no layers, or layers of another type, the cast gives null and the frame gets a state of
        // its own.
        auto* layers = dynamic_cast<SceneLayers*>(engine.layers.get());
        frame.scene->shared = layers != nullptr
                                  ? layers->shared
                                  : std::make_shared<render::RenderShared>(render_lines());
    }
    return *frame.scene;
}

// ---- Graphics settings ----

void read_detail_settings(const shell::Vars& vars, const render::RenderSettings& first_run,
                          render::RenderSettings& out) {
    // Writes the detail fields and leaves the rest of out alone. A missing key takes the first-run
    // value, and most numbers are held to a range.
    out.detail_adjust =
        float_of(vars, "shapes.detail_adjust", first_run.detail_adjust, 0.01f, 10.0f);
    out.skip_render_dls = whole_of(vars, "shapes.skip_render_dls", first_run.skip_render_dls, 8);
    const std::optional<float> shadow = number_of(vars, "shapes.shadow_detail");
    // Taken as the number stands, with no range applied here.
    out.shadow_detail = shadow ? *shadow : first_run.shadow_detail;
    out.mip_reduction = whole_of(vars, "opengl.mip_reduction", first_run.mip_reduction, 8);
    out.sky_mip_reduction =
        whole_of(vars, "opengl.sky_mip_reduction", first_run.sky_mip_reduction, 8);
    out.tex_detail = whole_of(vars, "terrain.tex_detail", first_run.tex_detail, 8);
}

render::GraphicsExtras read_effect_settings(const shell::Vars& vars,
                                            const render::GraphicsExtras& first_run) {
    // Starts from the first-run values and replaces those whose key has text. Without the presence
    // test, an empty key would put the getter's own answer over the default chosen for this
    // machine's adapter.
    render::GraphicsExtras e = first_run;
    if (present(vars, "graphics.bloom")) {
        e.bloom = shell::get_bloom(vars);
    }
    if (present(vars, "graphics.normal_strength")) {
        e.normal_strength = shell::get_normal_strength(vars);
    }
    if (present(vars, "graphics.ao_strength")) {
        e.ao_strength = shell::get_ao_strength(vars);
    }
    if (present(vars, "graphics.ssao")) {
        e.ssao = shell::get_ssao(vars);
    }
    if (present(vars, "graphics.shadows")) {
        e.shadows = shell::get_shadows(vars);
    }
    if (present(vars, "graphics.glass_jar")) {
        e.glass_jar = shell::get_glass_jar(vars);
    }
    if (present(vars, "graphics.hdr")) {
        e.hdr = shell::get_hdr(vars);
    }
    if (present(vars, "graphics.normal_maps")) {
        e.normal_maps = shell::get_normal_maps(vars);
    }
    return e;
}

render::RenderSettings read_render_settings(const shell::Vars& vars,
                                            const render::RenderSettings& first_run) {
    render::RenderSettings s = first_run;
    read_detail_settings(vars, first_run, s);
    s.render_scale = float_of(vars, "video.render_scale", first_run.render_scale, 0.25f, 1.0f);
    s.graphics = read_effect_settings(vars, first_run.graphics);
    if (const std::optional<float> v = number_of(vars, "video.anisotropy")) {
        // The setting runs from 0 to 1 and maps onto 1 to 16: 0 gives 1, 0.5 gives 8.5, which
        // rounds to 9, and 1 gives 16.
        s.anisotropy =
            static_cast<std::uint16_t>(std::round(clamped(*v, 0.0f, 1.0f) * 15.0f + 1.0f));
    }
    return s;
}

// Sorts a change by what it costs: nothing, values written into the living renderer, or a new
// renderer.
SettingsChange compare_render_settings(const render::RenderSettings& current,
                                       const render::RenderSettings& wanted) {
    // Only the low 40 bits of the key count here, so graphics settings that differ in the higher
    // bits alone do not force a rebuild.
    constexpr std::uint64_t kKeyBits = (std::uint64_t{1} << 40) - 1;
    const std::uint64_t a = render::scene::render_settings_key(current.graphics) & kKeyBits;
    const std::uint64_t b = render::scene::render_settings_key(wanted.graphics) & kKeyBits;
    if (a != b || !same_detail(current, wanted)) {
        return SettingsChange::rebuild;
    }
    // What can still differ is what a living renderer takes over. A render scale going from 1.0 to
    // 0.5, for example, is neither in the key nor in the detail test, so it is an in-place change.
    return current == wanted ? SettingsChange::none : SettingsChange::in_place;
}

render::RenderSettings first_run_render_settings(const Engine& engine) {
    // Without a valid adapter the defaults come from an empty description, so settings can be read
    // before there are any graphics.
    if (!engine.graphics || !engine.graphics->adapter.valid()) {
        return render::default_render_settings({});
    }
    return render::default_render_settings(engine.graphics->adapter.info());
}

render::RenderSettings SceneLayers::first_run_settings(const Engine& engine) const {
    return first_run_render_settings(engine);
}

render::LineSink& scene_render_lines() {
    return render_lines();
}

std::optional<render::Renderer> SceneLayers::make_renderer(Engine& engine,
                                                           const render::scene::RenderScene& scene,
                                                           render::RenderShared& shared,
                                                           const render::RenderSettings& settings) {
    GraphicsState& graphics = *engine.graphics;
    Result<render::Renderer> made =
        render::create_renderer(graphics.device, graphics.queue, graphics.frame->surface_format,
                                render::renderer_scene_of(scene), settings, shared);
    if (!made) {
        // A failed attempt is counted as well. The caller gets none and carries on with a scene
        // that has no renderer.
        ++renderers_created;
        console_log(engine.host->console.log, LogLevel::warning, "scene: " + made.error());
        return std::nullopt;
    }
    count_renderer(engine, settings);
    return std::move(made).value();
}

// rebuild_scene calls this directly for a renderer taken whole from the warm-up, so that it is
// counted and logged like one from make_renderer.
void SceneLayers::count_renderer(Engine& engine, const render::RenderSettings& settings) {
    ++renderers_created;
    console_log(engine.host->console.log, LogLevel::normal,
                "Renderer: " + render::describe_render_settings(settings));
}

void SceneLayers::push_graphics_settings(Engine& engine) {
    // With no scene yet there is nothing to change: rebuild_scene reads the settings itself when
    // it builds one.
    if (!engine.graphics || !engine.graphics->frame || !engine.graphics->frame->scene) {
        return;
    }
    SceneFrame& scene = *engine.graphics->frame->scene;
    if (!scene.scene || !scene.settings_snapshot) {
        return;
    }
    const render::RenderSettings wanted =
        read_render_settings(engine.host->user.vars, first_run_settings(engine));
    // The comparison is with the settings last asked for and not with the renderer's own, because
    // the in-place path may leave the renderer at another scale than the one wanted.
    switch (compare_render_settings(*scene.settings_snapshot, wanted)) {
        case SettingsChange::none:
            return;
        case SettingsChange::rebuild: {
            // The old renderer goes first: its GPU objects are not reused.
            scene.renderer.reset();
            scene.renderer = make_renderer(engine, *scene.scene, *scene.shared, wanted);
            if (scene.renderer) {
                preload_scene(engine, *scene.scene, *scene.renderer);
            }
            // Trimmed after the preload, so that the preload can still draw on what the caches
            // hold.
            render::trim_texture_caches(scene.shared->textures);
            break;
        }
        case SettingsChange::in_place:
            if (scene.renderer) {
                render::Renderer& r = *scene.renderer;
                render::set_render_scale(r, wanted.render_scale);
                // The scale is read back after set_render_scale and restored after the assignment,
                // so the renderer's settings keep the scale it really has and not the one asked
                // for.
                const float scale = r.settings.render_scale;
                r.settings = wanted;
                r.settings.render_scale = scale;
                // The post stage has extras of its own, which assigning r.settings does not reach.
                if (r.post) {
                    r.post->extras.bloom = wanted.graphics.bloom;
                    r.post->extras.ao_strength = wanted.graphics.ao_strength;
                }
            }
            break;
    }
    // Stored even when no renderer could be made, so that the same settings compare as unchanged
    // next time and are not tried again on every call.
    scene.settings_snapshot = wanted;
    flush_render_lines(engine);
}

// ---- Scene objects ----

std::vector<assets::FieldRecord> scene_objects_from_mission(
    std::span<const assets::FieldRecord> objects) {
    std::vector<assets::FieldRecord> out;
    out.reserve(objects.size());
    for (const assets::FieldRecord& object : objects) {
        assets::FieldRecord record = object;
        // The copy keeps everything else of the record, such as its class name; the field list
        // alone is built again.
        record.fields.clear();
        for (const auto& [key, value] : object.fields) {
            // Removing the key before adding it lets the last value win and take the last place:
            // a=1, b=2, a=3 becomes b=2, a=3. An empty value removes the key and adds nothing, so
            // a=1 followed by an empty a leaves no a at all.
            assets::remove_named_fields(record.fields, key);
            if (!value.empty()) {
                record.fields.emplace_back(key, value);
            }
        }
        out.push_back(std::move(record));
    }
    return out;
}

// Tells whether an object belongs to the fixed scene. Class names are compared without regard to
// ASCII case, and flags stay in the scene unless flags_dynamic is set.
bool keep_static_in_game(const assets::FieldRecord& object, bool flags_dynamic) {
    const std::string_view c = object.class_name;
    if (equals_ignore_ascii_case(c, "boost") || equals_ignore_ascii_case(c, "powerup")) {
        return false;
    }
    return !(flags_dynamic && equals_ignore_ascii_case(c, "flag"));
}

MissionSceneInputs mission_scene_inputs(const LoadedMission& mission,
                                        const assets::DefRegistry& definitions,
                                        const std::filesystem::path& mission_dir, bool full) {
    MissionSceneInputs inputs;
    std::vector<assets::FieldRecord> listed;
    listed.reserve(mission.objects.size());
    // The records go in by the container's own order, and the numbers are left out. Order matters,
    // because two inputs are equal only when their lists match place by place.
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

Result<render::scene::RenderScene> build_mission_scene(Engine& engine, render::RenderShared& shared,
                                                       const MissionSceneInputs& inputs) {
    HostContext& host = *engine.host;
    // Both lists hold pointers into inputs, so inputs has to stay alive and unchanged until the
    // build is over.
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
    // The shape host and the wrapper around it last for this build; the texture caches they work
    // through stay in shared for later loads.
    render::RegistryShapeHost shapes_host(shared.textures);
    render::scene::MeshSetSceneShapes shapes(shapes_host);
    render::scene::SceneServices services{.images = shared.scene_images,
                                          .shapes = shapes,
                                          .lines = render_lines(),
                                          .clock = shared.clock,
                                          .lighting_log = shared.lighting_log,
                                          .load_stats = shared.load_stats};
    return render::scene::build_scene(host.data.asset_dir, inputs.mission_dir, object_refs,
                                      definitions, keep, services);
}

void SceneLayers::rebuild_scene(Engine& engine) {
    HostContext& host = *engine.host;
    FrameState& frame = *engine.graphics->frame;
    SceneFrame& scene = scene_frame(engine);
    // Cleared before the build, so that a mission whose scene fails is not built again on every
    // frame.
    host.frame.scene_rebuild_requested = false;
    render::LoadStats& stats = scene.shared->load_stats;
    render::load_stats_begin("scene rebuild", stats);
    render::load_stats_mark("scene rebuild starts", false, stats);
    // These counts are the baseline that load_stats_mark subtracts, so whatever is compiled or
    // first drawn from here on is put down to this mission.
    programs_at_rebuild = engine.graphics->device.program_counts();
    draw_states_at_rebuild = engine.graphics->device.draw_state_counts();
    draw_states_after_scene.reset();
    const std::int64_t started_us = scene.shared->clock.now_us();

    // With no mission, what was built or prepared for the last one is dropped. The settings
    // snapshot stays, but push_graphics_settings also asks for a scene and so does nothing.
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
    // The last argument is false in the free camera, whose scene keeps power-ups and flags. It is
    // part of the comparison, so such a scene does not equal one built for the game.
    const MissionSceneInputs inputs = mission_scene_inputs(
        *host.mission.loaded, host.data.defs,
        current_mission_dir(host.data, host.loading, host.rules), !frame.free_camera);
    const render::RenderSettings settings =
        read_render_settings(host.user.vars, first_run_settings(engine));
    // The menu's warm-up most often built this very scene with its renderer
    // (the map Quick Play picks): the mission takes both whole.
    std::optional<render::scene::RenderScene> built;
    std::optional<render::Renderer> made;
    if (std::optional<WarmUpScene> warm = take_warm_up_scene(warm_up, inputs, settings)) {
        render::load_stats_mark("scene + renderer taken from the menu's warm-up", false, stats);
        built = std::move(warm->scene);
        made = std::move(warm->renderer);
        // The decoded caches the mission's later loads go through are the
        // frame state's.
        made->shared = scene.shared.get();
    } else {
        // The lambda ends the stopwatch as soon as the scene is built, so that flushing and the
        // steps after it are not timed.
        Result<render::scene::RenderScene> outcome = [&] {
            // Its line is written as it goes.
            const render::Stopwatch watch("build_scene", stats);
            return build_mission_scene(engine, *scene.shared, inputs);
        }();
        // Flushed before the outcome is tested, so that the lines of a failed build reach the
        // console too.
        flush_render_lines(engine);
        if (!outcome) {
            console_log(host.console.log, LogLevel::warning, "scene: " + outcome.error());
            // On failure the earlier scene and its renderer stay in place, as nothing has been
            // replaced yet.
            return;
        }
        built = std::move(outcome).value();
    }
    console_log(host.console.log, LogLevel::normal,
                "Scene built: " + built->display_name + " (" +
                    std::to_string(built->terrain_vertices.size()) + " terrain vertices)");
    // Places the viewer's camera when there was no scene before. A rebuild over an existing scene
    // leaves the camera where the user took it; after an unload the scene is gone, so the next one
    // places it again.
    if (!scene.scene) {
        std::optional<assets::Point3> spawn;
        if (built->spawn_point) {
            spawn = assets::Point3{(*built->spawn_point)[0], (*built->spawn_point)[1],
                                   (*built->spawn_point)[2]};
        }
        const render::CameraPose pose = render::shell_camera_pose(spawn);
        frame.viewer_camera = {pose.x, pose.y, pose.z, pose.yaw, pose.pitch};
    }
    scene.settings_snapshot = settings;

    // made is set at this point only when the warm-up supplied the renderer, which then needs
    // counting but no making.
    if (made) {
        count_renderer(engine, made->settings);
    } else {
        // The new renderer is made for the new scene; the old one's meshes
        // and textures move over when both share a render key.
        made = make_renderer(engine, *built, *scene.shared, settings);
        if (made && scene.renderer) {
            // The old renderer is moved from here and must not draw again; it is reset a few lines
            // below.
            render::reuse_renderer_resources(*made, std::move(*scene.renderer));
        } else if (made) {
            // The first mission takes what the menu's warm-up loaded.
            if (std::optional<render::Renderer> warm = take_warm_up_renderer(warm_up)) {
                render::reuse_renderer_resources(*made, std::move(*warm));
            }
        }
    }
    // Goes before the preload, so that what the old renderer still holds is let go before new
    // shapes are loaded.
    scene.renderer.reset();
    // Marks the next drawn frame as the new renderer's first; render_free_view clears this when it
    // logs that frame.
    frame.renderer_ready = true;
    if (made) {
        preload_scene(engine, *built, *made);
    }
    render::scene::log_preload_total(*scene.shared, started_us);
    render::trim_texture_caches(scene.shared->textures);
    render::scene::log_texture_cache_sizes(*scene.shared);
    render::load_stats_mark("scene + renderer ready", false, stats);
    // Lets warm_up_pipelines work on this mission first, provided there is a renderer to warm up.
    mission_warm_up = made.has_value();
    scene.renderer = std::move(made);
    scene.effects = render::create_effects_state(built->effect_defs);
    frame.has_scene = true;
    frame.scene_display_name = built->display_name;
    // A world or HUD view prepared for the old scene must not be drawn with the new one.
    // draw_scene returns false until prepare_world has run again.
    scene.world.reset();
    scene.hud_view.reset();
    // Moved only after its effect definitions and display name have been read. The emitters on the
    // next line are built from the scene in its final place.
    scene.scene = std::move(*built);
    render::scene::rebuild_effect_emitters(scene.light_effects, *scene.scene, host.data.asset_dir);
    flush_render_lines(engine);
}

// ---- Effects and lights ----

std::vector<LightSource> collect_light_sources(const WorldPart& world, const FramePart& frame) {
    std::vector<LightSource> out;
    if (!world.game) {
        return out;
    }
    const Game& game = *world.game;
    const float f = frame.interpolation;
    for (const game::Projectile& p : game.world.projectiles) {
        // Only projectiles still in flight give light; those removed or in another state are
        // passed over.
        if (p.removed || !std::holds_alternative<game::ProjectileFlying>(p.state)) {
            continue;
        }
        LightSource light;
        // The image stays empty when there is no resource, when the resource is a DTS shape, or
        // when its path is refused. The projectile is listed all the same, with its position and
        // emitter.
        if (p.params && !p.params->resource.empty() && !game::shape_is_dts(*p.params)) {
            // A name that would leave the asset directory counts as missing.
            if (auto joined = assets::join_asset_path(game.asset_root, game.mission_dir,
                                                      p.params->resource)) {
                light.image = assets::path_to_text(*joined);
            }
        }
        light.projectile = p.id;
        // Blends the positions of the last two steps by the frame's share f: from x = 8 to x = 12
        // with f = 0.25 gives 8 * 0.75 + 12 * 0.25 = 9.
        light.position = {p.previous_position.x * (1.0f - f) + p.position.x * f,
                          p.previous_position.y * (1.0f - f) + p.position.y * f,
                          p.previous_position.z * (1.0f - f) + p.position.z * f};
        if (p.params) {
            light.emitter = p.params->emitter;
        }
        out.push_back(std::move(light));
    }
    return out;
}

// Spawns the explosions, brings the running emitters in line with the sources attached now, then
// moves the particles on by ms. An emitter is tied to its source by id, so it goes on without a
// break for as long as the source keeps both id and emitter name.
void update_effect_system(render::EffectsState& effects, std::span<const EffectRequest> events,
                          std::span<const EmitterSource> attached, std::uint32_t ms) {
    for (const EffectRequest& event : events) {
        (void)render::spawn_explosion(effects, event.explosion, event.position);
    }
    // The ids are gathered first, so that emitters whose source is gone can be stopped in one pass
    // over the map.
    std::set<std::uint32_t> ids;
    for (const EmitterSource& source : attached) {
        ids.insert(source.source_id);
    }
    // Marking the slot free is what stops an emitter; a slot number outside the list is ignored.
    const auto stop = [&](std::size_t slot) {
        if (slot < effects.emitter_slots.size()) {
            effects.emitter_slots[slot].state = render::EmitterSlotState::Free;
        }
    };
    for (auto it = effects.emitter_ids.begin(); it != effects.emitter_ids.end();) {
        if (ids.count(it->first) == 0) {
            stop(it->second.slot);
            // erase returns the entry after the one removed. Stepping the old iterator on instead
            // would be undefined.
            it = effects.emitter_ids.erase(it);
        } else {
            ++it;
        }
    }
    for (const EmitterSource& source : attached) {
        const render::PlacementBlock placement = placement_of(source.transform);
        const auto found = effects.emitter_ids.find(source.source_id);
        // The same source with the same emitter is moved and not started over. If its slot has
        // become free meanwhile it is left alone, and the continue keeps it from being started
        // again.
        if (found != effects.emitter_ids.end() && found->second.params_name == source.emitter) {
            if (found->second.slot < effects.emitter_slots.size()) {
                render::EmitterSlot& slot = effects.emitter_slots[found->second.slot];
                if (slot.state != render::EmitterSlotState::Free) {
                    slot.placement = placement;
                    slot.velocity = source.velocity;
                }
            }
            continue;
        }
        if (found != effects.emitter_ids.end()) {
            // Renamed: the emitter nobody moves any more stops emitting.
            stop(found->second.slot);
        }
        // A new source that gets no slot leaves no entry behind, so the next call tries it again.
        if (const std::optional<std::size_t> slot =
                render::start_emitter(effects, source.emitter, placement)) {
            effects.emitter_slots[*slot].velocity = source.velocity;
            effects.emitter_ids[source.source_id] = {source.emitter, *slot};
        }
    }
    // Comes last, so that what was spawned or moved above takes part in this step.
    render::advance_particles(effects, ms);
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
    // A frame that could not be drawn leaves the mark waiting, so the log line belongs to the
    // first frame really drawn.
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
    // The parameter does not hide the namespace before the double colon, so this reaches the free
    // function. The bare name would find this method.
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
    // The events are kept in two lists because the particles and the lights each use up their own.
    scene.explosion_starts.clear();
    for (const EffectRequest& event : scene.effect_events) {
        scene.explosion_starts.push_back(
            {event.explosion, event.position.x, event.position.y, event.position.z});
    }
    // Last frame's world goes before the first return below it, so a frame with nothing prepared
    // cannot be drawn from an old one.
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

void SceneLayers::update_effect_system(Engine& engine, std::uint32_t ms, float detail) {
    FrameState& frame = *engine.graphics->frame;
    // The camera and the damage emitters come from the world, so without one nothing is updated.
    // Events left over are replaced by the next prepare_world.
    if (!frame.scene || !frame.scene->effects || !frame.scene->world) {
        return;
    }
    SceneFrame& scene = *frame.scene;
    render::EffectsState& effects = *scene.effects;
    // Detail and camera reach the update through the effects state, so both are set before it
    // runs.
    effects.detail = detail;
    const render::CameraPose& c = scene.world->camera;
    effects.camera = game::Vec3{c.x, c.y, c.z};
    engine::update_effect_system(effects, scene.effect_events, scene.world->damage_emitters, ms);
    scene.effect_events.clear();
}

// Belongs between prepare_world, which fills the light sources and the world, and draw_scene,
// which drops the world again.
void SceneLayers::update_lights(Engine& engine, bool on, float seconds, float strength) {
    FrameState& frame = *engine.graphics->frame;
    if (!frame.scene || !frame.scene->renderer) {
        return;
    }
    SceneFrame& scene = *frame.scene;
    // Taken before on is tested, so that explosions from while the lights are off are dropped and
    // not lit later.
    const std::vector<render::scene::ExplosionStart> starts =
        std::exchange(scene.explosion_starts, {});
    if (!on || !scene.world || !scene.scene) {
        // The empty list puts out the lights left from the frame before.
        render::set_point_lights(*scene.renderer, {});
        return;
    }
    std::vector<render::scene::ProjectileLight> projectiles;
    projectiles.reserve(scene.light_sources.size());
    for (const LightSource& source : scene.light_sources) {
        projectiles.push_back({source.image, source.projectile, source.position.x,
                               source.position.y, source.position.z, source.emitter});
    }
    const WorldFrame& world = *scene.world;
    const render::scene::EffectsFrameInput input{starts, world.map_object_instances,
                                                 world.map_object_lighting, projectiles,
                                                 scene.scene->effect_defs.explosion_params};
    const std::vector<render::PointLight>& lights =
        render::scene::update_effects(scene.light_effects, seconds, input,
                                      {world.camera.x, world.camera.y, world.camera.z}, strength);
    render::set_point_lights(*scene.renderer, lights);
}

// Adds the flames to the world's sprites, so it has to run before draw_scene hands those to the
// renderer. They come from the light effects that update_lights brings up to date.
void SceneLayers::build_flame_sprites(Engine& engine) {
    FrameState& frame = *engine.graphics->frame;
    if (!frame.scene || !frame.scene->world) {
        return;
    }
    SceneFrame& scene = *frame.scene;
    std::vector<render::SpriteInstance> flames =
        render::scene::build_flame_sprites(scene.light_effects);
    std::move(flames.begin(), flames.end(), std::back_inserter(scene.world->sprites));
}

bool SceneLayers::build_game_view(Engine& engine, std::uint32_t width, std::uint32_t height,
                                  std::uint64_t ms, float /*vertical_fov_degrees*/) {
    FrameState& frame = *engine.graphics->frame;
    HostContext& host = *engine.host;
    std::optional<render::CameraPose> camera;
    float fov = horizontal_fov_degrees(host.console.key_functions.camera_fov, std::nullopt);
    // Reads the prepared world and so has to run before draw_scene drops it. Without a world, the
    // view is built with no camera and the field of view set above.
    if (frame.scene && frame.scene->world) {
        camera = frame.scene->world->camera;
        fov = frame.scene->world->fov;
    }
    std::optional<menu::HudView> view =
        engine::build_game_view(host, width, height, ms, camera, fov);
    const bool shown = view.has_value();
    if (frame.scene) {
        // Stored even when there is none, so that no view from an earlier frame is left for the
        // HUD.
        frame.scene->hud_view = std::move(view);
    }
    return shown;
}

void SceneLayers::run_hud_frame(Engine& engine, render::GuiLayer& layer, float width, float height,
                                double seconds) {
    SceneFrame& scene = scene_frame(engine);
    // The first HUD frame has no earlier time to measure from and counts as taking no time.
    const double delta = scene.hud_seconds ? seconds - *scene.hud_seconds : 0.0;
    scene.hud_seconds = seconds;
    // The toolkit sizes its screen as the window's pixels over the zoom.
    const auto pixels = [&](float points) {
        // Turns points back into pixels: 1280 points at a zoom of 1.5 are 1920. A negative size is
        // raised to 0 first, since the result is unsigned, and rounding evens out what the
        // division by the zoom lost.
        return static_cast<std::uint32_t>(std::lround(std::max(points * layer.zoom, 0.0f)));
    };
    // The GUI frame is begun and ended whether or not there is a view; without one it is empty and
    // the list of painted texts is cleared.
    render::begin_gui_frame(layer, pixels(width), pixels(height), static_cast<float>(delta));
    if (scene.hud_view) {
        if (!scene.hud_textures) {
            // Made when missing and then kept on the scene frame, so the HUD's textures are not
            // set up again for each frame.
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

// After this draw_scene has nothing to draw until prepare_world runs again.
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
    // The two lists run side by side: states[i] belongs to instances[i], so both loops push to
    // both. With 3 moving instances and 5 map objects, the first map object stands at index 3 in
    // each.
    std::vector<render::InstanceState> states;
    instances.reserve(world.moving_instances.size() + world.map_object_instances.size());
    states.reserve(instances.capacity());
    for (std::size_t i = 0; i < world.moving_instances.size(); ++i) {
        instances.push_back(std::move(world.moving_instances[i]));
        render::InstanceState state;
        state.casts_shadow = true;
        // The list of material times may be shorter than the instances; those past its end keep
        // the default state.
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
    // Runs over the joined list, so moving instances and map objects are lit alike. Elements 12
    // and 13 of the model matrix are the x and y of its place, where the ground's light is looked
    // up.
    for (render::DynamicInstance& instance : instances) {
        instance.light =
            render::scene::terrain_light_level_at(rs, instance.model[12], instance.model[13]);
    }
    render::build_dynamic_instances_default(renderer, target.queue, instances, states);
    if (scene.effects) {
        render::prepare_dynamic_frame(renderer, target.queue, *scene.effects);
    } else {
        // Without an effects state the list is emptied here, so that it holds just this frame's
        // sprites once the world's are added.
        renderer.pending_sprites.clear();
    }
    // Has to follow the branches above, as adding the world's sprites first would lose them to the
    // clear.
    renderer.pending_sprites.push_back(std::move(world.sprites));

    render::RenderView view;
    view.position = {world.camera.x, world.camera.y, world.camera.z};
    view.yaw = world.camera.yaw;
    view.pitch = world.camera.pitch;
    // The world's field of view is measured across and the renderer's up and down, so it is
    // converted by the target's shape.
    view.fov = vertical_fov_degrees(world.fov, target.width, target.height);
    // The first frame of a mission compiles the shaders' variants inside
    // this submit: seconds on a slow machine.
    const bool drawn = held_by(engine.link_keeper.get(), [&] {
        return render::render_frame(
            renderer, {target.device, target.queue, target.view, target.width, target.height}, view,
            seconds);
    });
    // Taken once per mission, after its first scene frame and before the HUD is drawn over it.
    // load_stats_mark uses it to tell the scene's share from the HUD's.
    if (!draw_states_after_scene) {
        draw_states_after_scene = target.device.draw_state_counts();
    }
    scene.drawn_view = view;
    // The instances and sprites have been moved out, so the world is spent; a second call returns
    // false instead of drawing empty lists.
    scene.world.reset();
    return drawn;
}

void SceneLayers::warm_up_pipelines(Engine& engine, std::uint32_t width, std::uint32_t height) {
    // A mission built while the menu still shows (a join waiting for its
    // spawn) is the one the next game frame draws: its states come first,
    // before the next Quick Play's.
    if (const std::shared_ptr<SceneFrame>& scene = engine.graphics->frame->scene;
        mission_warm_up && scene && scene->renderer && scene->scene) {
        // One step for each call. Once a step returns false, later calls go on to the scene the
        // menu builds ahead.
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
    // The two count lines are written only while statistics are on; the mark and the flush below
    // happen either way.
    if (render::load_stats_enabled(stats)) {
        // Programs the mission's load compiled are what the warm-up missed.
        const render::gpu::ProgramCounts now = engine.graphics->device.program_counts();
        // Each number is what was added since the rebuild: 120 compiled then and 135 now are
        // written as 15.
        stats.write("programs: " + std::to_string(now.compiled - programs_at_rebuild.compiled) +
                    " compiled, " +
                    std::to_string(now.from_binary - programs_at_rebuild.from_binary) +
                    " from kept binaries, " +
                    std::to_string(now.shared - programs_at_rebuild.shared) + " shared");
        // Draw states the load and this frame drew first are what the
        // warm-up did not draw ahead: the driver made their code just now.
        const render::gpu::DrawStateCounts states = engine.graphics->device.draw_state_counts();
        // When draw_scene has not run since the rebuild, as in the free view, the present counts
        // stand in and the HUD's share comes out as 0.
        const render::gpu::DrawStateCounts scene_drawn = draw_states_after_scene.value_or(states);
        const std::uint64_t before = draw_states_at_rebuild.drawn_cold;
        // With drawn_cold at 40 at the rebuild, 55 after the first scene frame and 58 now, the
        // line gives 40 before, 15 by the scene and 3 by the HUD.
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
