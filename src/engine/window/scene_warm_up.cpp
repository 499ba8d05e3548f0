#include "engine/window/scene_warm_up.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/layout.h"
#include "engine/console/console_log.h"
#include "engine/host/game_step.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_mission.h"
#include "engine/scene/scene_resources.h"
#include "engine/window/frame_draw.h"
#include "engine/window/scene_layers.h"
#include "engine/world/gamedata.h"
#include "menu/hud_view.h"
#include "render/dynamic_draw.h"
#include "render/effects_gpu/resource_reuse.h"
#include "render/frame.h"
#include "render/world_passes.h"
#include "shell/catalog.h"
#include "shell/mission_catalog.h"

namespace kr::engine {

namespace {

// A renderer over an empty scene for each number of fog bands a mission may
// have: their shaders are built for it.
constexpr std::uint32_t kEmptyRenderers = 4;
// Kept programs linked in one frame: few enough for the menu to answer.
constexpr std::size_t kKeptPerFrame = 4;
// New draw states drawn in one frame: llvmpipe makes each one's code in
// some tens of milliseconds, so that the menu still answers between them.
constexpr std::size_t kNewStatesPerFrame = 1;
// The HUD's frames: the first asks the toolkit for the sizes of the HUD's
// texts, which the next one bakes into the font atlas.
constexpr std::uint32_t kLeastHudFrames = 2;
// The camera's height over the spawn point, and its pitch: the ground, the
// shapes near it and the sky in one view.
constexpr float kEyeHeight = 4.0f;
constexpr float kEyePitch = -0.15f;

// The mission the server of the game being joined named, or else the map
// Quick Play picks next, without advancing the pick: the warm-up's scene is
// the one the player most likely starts.
std::optional<std::string> warm_up_mission(HostContext& host) {
    if (!host.loading.named_mission.empty()) {
        return host.loading.named_mission;
    }
    shell::CatalogNotices notices;
    const std::vector<shell::MapListing>& maps =
        shell::load_mission_catalog(host.data.catalog, host.data.assets, notices);
    auto state = static_cast<std::int32_t>(host.menu.random_pick_state);
    const std::optional<shell::MapListing> pick = shell::pick_quick_play_map(maps, state);
    if (!pick) {
        return std::nullopt;
    }
    return assets::mission_asset_path(pick->id);
}

// The scene of that mission with the game data a mission start loads (kept
// in the warm-up's registry, with what the scene was built from), or none
// (with a console line) when it does not read.
std::optional<render::scene::RenderScene> warm_up_scene(SceneWarmUp& warm, Engine& engine) {
    HostContext& host = *engine.host;
    const std::optional<std::string> name = warm_up_mission(host);
    warm.mission = name;
    if (!name) {
        return std::nullopt;
    }
    const std::optional<assets::Mission> mission =
        read_mission_file(host.data.assets, host.console.log, *name);
    if (!mission) {
        return std::nullopt;
    }
    const std::optional<LoadedMission> loaded = loaded_mission_of(*mission, 0);
    if (!loaded) {
        return std::nullopt;
    }
    // Into registries of the warm-up's own, from what the menu's host holds:
    // its host loads none before a mission starts.
    warm.defs = host.data.defs;
    std::vector<gameplay::PowerUpWeaponEntry> power_up_weapons;
    std::shared_ptr<const gameplay::GameplayData> gameplay_data;
    std::vector<std::string> used_data_names;
    GameDataHost data{host.data.assets.asset_root,
                      warm.defs,
                      power_up_weapons,
                      gameplay_data,
                      used_data_names,
                      host.console.log,
                      audio_of(host.audio)};
    load_game_data(data);
    register_mission_defs(data, *name, *mission);
    warm.inputs = mission_scene_inputs(*loaded, warm.defs, mission_dir_of(host.data, *name), true);
    Result<render::scene::RenderScene> built =
        build_mission_scene(engine, *warm.shared, *warm.inputs);
    if (!built) {
        console_log(host.console.log, LogLevel::warning, "scene: warm-up: " + built.error());
        return std::nullopt;
    }
    return std::move(built).value();
}

// What the game frame adds to the scene, in front of the camera: a light
// on the ground, each moving shape loaded and each sprite texture, plain
// and additive.
void add_warm_up_content(render::Renderer& renderer, const render::gpu::Queue& queue,
                         const render::RenderView& view) {
    const float ahead = 6.0f;
    const std::array<float, 3> at{view.position[0], view.position[1] + ahead,
                                  view.position[2] - 2.0f};
    const render::PointLight light{at, 20.0f, {1.0f, 0.8f, 0.5f}};
    render::set_point_lights(renderer, std::span<const render::PointLight>(&light, 1));
    std::vector<render::DynamicInstance> instances;
    for (const auto& [path, mesh] : renderer.dynamic_meshes) {
        render::DynamicInstance instance;
        instance.shape = assets::path_to_text(path);
        instance.model[12] = at[0];
        instance.model[13] = at[1];
        instance.model[14] = at[2];
        instances.push_back(std::move(instance));
    }
    std::vector<render::InstanceState> states(instances.size());
    for (render::InstanceState& state : states) {
        state.casts_shadow = true;
    }
    render::build_dynamic_instances_default(renderer, queue, instances, states);
    std::vector<render::SpriteInstance> sprites;
    for (const auto& [path, texture] : renderer.sprites.texture_cache) {
        if (!texture) {
            continue;
        }
        for (const bool additive : {false, true}) {
            render::SpriteInstance sprite;
            sprite.texture_path = path;
            sprite.position = {at[0], at[1], at[2] + 1.0f};
            sprite.normal = {0.0f, -1.0f, 0.0f};
            sprite.up = {0.0f, 0.0f, 1.0f};
            sprite.additive = additive;
            sprites.push_back(std::move(sprite));
        }
    }
    renderer.pending_sprites.clear();
    renderer.pending_sprites.push_back(std::move(sprites));
}

// A HUD showing each of its elements, with every picture it draws: the
// draws of a game's HUD are among these.
menu::HudView warm_up_hud_view(std::uint32_t width, std::uint32_t height) {
    const menu::Rgba white{255, 255, 255, 255};
    menu::HudView view;
    view.message_lines = {{"Warm-up", 1.0f, 0.0f, false}, {"Warm-up", 0.5f, 1.0f, true}};
    view.highlight_names = {{"Warm-up", white}};
    view.name_tags = {{"Warm-up",
                       {static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f},
                       white,
                       1.0f,
                       10.0f}};
    view.chat_input = menu::ChatInput{"Warm-up", false};
    view.center_print = "Warm-up";
    view.bottom_print = "Warm-up";
    view.clock_text = "0:00";
    view.score_text = "0";
    view.brains_text = "0";
    menu::RadarView radar;
    radar.blips = {{{10.0f, 10.0f}, white, false, true}, {{-10.0f, 5.0f}, white, true, true}};
    radar.params = {0, 0, 8, 0, 260.0f, 0.67f, 0.8f};
    view.radar = std::move(radar);
    menu::ScoreBoard board;
    for (std::uint8_t team = 0; team < 3; ++team) {
        board.team_rows.push_back({"Warm-up", "0", std::nullopt, std::nullopt, false, team});
        board.player_rows.push_back(
            {"Warm-up", "0", std::array<std::string, 3>{"0", "0", "0"}, "0", team == 0, team});
    }
    board.show_kda = true;
    board.show_ping = true;
    view.score_board = std::move(board);
    view.vote_panel = menu::VotePanel{"Warm-up", "Warm-up"};
    view.lives = menu::LivesView{"Warm-up", 3};
    view.lagging = true;
    return view;
}

// One frame of what the game frame draws over the scene, the aiming
// crosshair and the HUD over that view, into a target of the window's size
// (the HUD's draws outside a smaller one would be clipped away, never
// drawn); whether new draw states were left for another frame.
bool draw_warm_up_hud(Engine& engine, std::uint32_t width, std::uint32_t height) {
    GraphicsState& graphics = *engine.graphics;
    FrameState& frame = *graphics.frame;
    render::gpu::TextureDescriptor d;
    d.label = "HUD warm-up target";
    d.size = {width, height, 1};
    d.format = frame.surface_format;
    d.usage = render::gpu::TextureUsage::RENDER_ATTACHMENT;
    const render::gpu::Texture target = graphics.device.create_texture(d);
    SceneFrame& scene = scene_frame(engine);
    scene.hud_view = warm_up_hud_view(width, height);
    const render::DrawTarget draw{graphics.device, graphics.queue, target.create_view(), width,
                                  height};
    graphics.device.begin_warm_up(kNewStatesPerFrame);
    if (frame.gui_pipeline) {
        render::draw_gui(*frame.gui_pipeline, draw, crosshair_list(width, height));
    }
    draw_hud(engine, draw, 0.0, frame.hud_scale);
    const bool more = graphics.device.end_warm_up();
    // The game's first HUD frame is its own: neither its toolkit time nor
    // what a test mark reads comes from the warm-up.
    scene.hud_seconds.reset();
    scene.hud_painted.clear();
    return more;
}

render::RenderView warm_up_view(const render::scene::RenderScene& scene) {
    render::RenderView view;
    if (scene.spawn_point) {
        view.position = *scene.spawn_point;
    }
    view.position[2] += kEyeHeight;
    view.pitch = kEyePitch;
    return view;
}

// After the scene's stages: the empty renderers, unless a scene built anew
// comes after they were made.
WarmUpStage stage_after_scene(const SceneWarmUp& warm) {
    return warm.empty_renderers < kEmptyRenderers ? WarmUpStage::empty_renderers
                                                  : WarmUpStage::kept_programs;
}

// A scene of another mission than the one a server named, before that
// mission's own scene is built, is dropped with its renderer and built
// again; the programs and draw states made stay.
void follow_named_mission(SceneWarmUp& warm, const HostContext& host) {
    const std::string& named = host.loading.named_mission;
    if (named.empty() || host.mission.loaded || warm.stage <= WarmUpStage::scene ||
        warm.mission == named) {
        return;
    }
    warm.scene.reset();
    warm.renderer.reset();
    warm.inputs.reset();
    warm.settings.reset();
    warm.defs = {};
    warm.stage = WarmUpStage::scene;
}

}  // namespace

void step_scene_warm_up(SceneWarmUp& warm, Engine& engine, std::uint32_t width,
                        std::uint32_t height) {
    if (!engine.graphics || !engine.graphics->frame) {
        return;
    }
    GraphicsState& graphics = *engine.graphics;
    const auto settings = [&] {
        return read_render_settings(engine.host->user.vars, first_run_render_settings(engine));
    };
    follow_named_mission(warm, *engine.host);
    switch (warm.stage) {
        case WarmUpStage::first_frame:
            // The first menu frame shows before anything is linked.
            warm.stage = WarmUpStage::hud;
            return;
        case WarmUpStage::hud: {
            // A window of no size has no HUD to lay out.
            const bool more = width != 0 && height != 0 && draw_warm_up_hud(engine, width, height);
            if (++warm.hud_frames >= kLeastHudFrames && !more) {
                warm.stage = WarmUpStage::scene;
            }
            return;
        }
        case WarmUpStage::empty_renderers: {
            // Every pipeline the renderer makes, through its own creation, so
            // that a pipeline added to it is warmed too; one renderer a frame.
            if (!warm.shared) {
                warm.shared = std::make_unique<render::RenderShared>(scene_render_lines(), false);
            }
            render::RendererScene empty;
            empty.fog_volumes.assign(warm.empty_renderers, render::Vec4{1.0f, 0.0f, 1.0f, 0.0f});
            Result<render::Renderer> made = render::create_renderer(
                graphics.device, graphics.queue, graphics.frame->surface_format, empty, settings(),
                *warm.shared);
            if (!made) {
                console_log(engine.host->console.log, LogLevel::warning, "scene: " + made.error());
            }
            if (++warm.empty_renderers == kEmptyRenderers) {
                warm.stage = WarmUpStage::kept_programs;
            }
            return;
        }
        case WarmUpStage::scene:
            if (!warm.shared) {
                warm.shared = std::make_unique<render::RenderShared>(scene_render_lines(), false);
            }
            warm.scene = warm_up_scene(warm, engine);
            warm.stage = warm.scene ? WarmUpStage::renderer : stage_after_scene(warm);
            return;
        case WarmUpStage::renderer: {
            warm.settings = settings();
            Result<render::Renderer> made = render::create_renderer(
                graphics.device, graphics.queue, graphics.frame->surface_format,
                render::renderer_scene_of(*warm.scene), *warm.settings, *warm.shared);
            if (made) {
                warm.renderer = std::move(made).value();
                warm.stage = WarmUpStage::preload;
            } else {
                console_log(engine.host->console.log, LogLevel::warning, "scene: " + made.error());
                warm.stage = stage_after_scene(warm);
            }
            return;
        }
        case WarmUpStage::preload: {
            HostContext& host = *engine.host;
            const SceneResources resources = collect_preload_resources(
                warm.defs, host.data.asset_dir, host.data.asset_dir / "missions", *warm.scene);
            warm.defs = {};
            render::preload_shapes(*warm.renderer, graphics.device, graphics.queue,
                                   resources.shapes, resources.textures, warm.scene->effect_defs);
            warm.stage = WarmUpStage::draws;
            return;
        }
        case WarmUpStage::draws: {
            if (!warm.renderer) {
                warm.scene.reset();
                warm.stage = stage_after_scene(warm);
                return;
            }
            const render::RenderView view = warm_up_view(*warm.scene);
            add_warm_up_content(*warm.renderer, graphics.queue, view);
            const bool more = render::render_warm_up_frame(
                *warm.renderer, graphics.device, graphics.queue, graphics.frame->surface_format,
                width, height, view, kNewStatesPerFrame);
            ++warm.draw_frames;
            if (!more) {
                // The scene and renderer stay for the first mission to take
                // over.
                warm.stage = stage_after_scene(warm);
            }
            return;
        }
        case WarmUpStage::kept_programs:
            if (!warm.renderer) {
                warm.scene.reset();
                warm.shared.reset();
            }
            // Then what earlier runs kept: among them the variants of the
            // missions played, which the warm-up's scenes have not.
            (void)graphics.device.link_kept_programs(kKeptPerFrame);
            return;
    }
}

bool step_mission_warm_up(render::Renderer& renderer, const render::scene::RenderScene& scene,
                          Engine& engine, std::uint32_t width, std::uint32_t height) {
    if (!engine.graphics || !engine.graphics->frame) {
        return false;
    }
    GraphicsState& graphics = *engine.graphics;
    return render::render_warm_up_frame(renderer, graphics.device, graphics.queue,
                                        graphics.frame->surface_format, width, height,
                                        warm_up_view(scene), kNewStatesPerFrame);
}

std::optional<WarmUpScene> take_warm_up_scene(SceneWarmUp& warm, const MissionSceneInputs& inputs,
                                              const render::RenderSettings& settings) {
    if (warm.stage < WarmUpStage::draws) {
        return std::nullopt;
    }
    if (!warm.scene || !warm.renderer || !warm.settings || warm.inputs != inputs ||
        compare_render_settings(*warm.settings, settings) != SettingsChange::none) {
        return std::nullopt;
    }
    WarmUpScene taken{std::move(*warm.scene), std::move(*warm.renderer)};
    warm.scene.reset();
    warm.renderer.reset();
    warm.inputs.reset();
    // The warm-up's light, moving instances and sprites stay for the draws
    // still left: each game frame sets its own before it draws.
    return taken;
}

std::optional<render::Renderer> take_warm_up_renderer(SceneWarmUp& warm) {
    if (warm.stage < WarmUpStage::draws) {
        return std::nullopt;
    }
    warm.scene.reset();
    warm.inputs.reset();
    return std::exchange(warm.renderer, std::nullopt);
}

}  // namespace kr::engine
