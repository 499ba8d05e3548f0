#pragma once

// What the windowed game draws of a mission: the graphics settings pushed
// into the renderer every frame, the scene and renderer rebuilt when the
// loaded mission changes, the particle effects and the light sources of the
// game, the game's view of the frame, and the scene drawn from the chase
// camera or, in the mission viewer, from the free camera.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "assets/data/mission.h"
#include "assets/data/registry.h"
#include "engine/scene/game_view.h"
#include "engine/scene/scene_resources.h"
#include "engine/window/engine.h"
#include "engine/window/frame_layers.h"
#include "engine/window/mission_scene_inputs.h"
#include "engine/window/scene_lights.h"
#include "engine/window/scene_lines.h"
#include "engine/window/scene_rebuild.h"
#include "engine/window/scene_settings.h"
#include "engine/window/scene_warm_up.h"
#include "engine/world/game.h"
#include "menu/hud.h"
#include "menu/hud_view.h"
#include "render/effects_state.h"
#include "render/frame.h"
#include "render/render_settings.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/fire_lights.h"
#include "render/scene/mission_scene.h"
#include "render/scene/render_scene.h"
#include "shell/vars.h"

namespace kr::engine {

// The game's scene as the frame state keeps it: replaced whole by a scene
// rebuild, its renderer alone by a settings change.
struct SceneFrame {
    // Outlives every renderer made with it; the layers hand the same one to
    // each frame state, so that the decoded textures survive a new window.
    std::shared_ptr<render::RenderShared> shared;
    std::optional<render::scene::RenderScene> scene;
    std::optional<render::Renderer> renderer;
    std::optional<render::EffectsState> effects;
    // What the renderer reflects; none until the first scene.
    std::optional<render::RenderSettings> settings_snapshot;
    // This frame's view of the game, the effect events taken from the game
    // and the HUD's record, kept for the HUD pass.
    std::optional<WorldFrame> world;
    std::vector<EffectRequest> effect_events;
    std::optional<menu::HudView> hud_view;
    // The camera of the last scene drawn (test marks write it).
    std::optional<render::RenderView> drawn_view;
    std::vector<LightSource> light_sources;
    // The explosions this frame's effect events start, for the lights.
    std::vector<render::scene::ExplosionStart> explosion_starts;
    // Fire sources, flashes and the picture colours, kept with the renderer
    // across scene builds.
    render::scene::LightEffects light_effects;
    // The HUD's pictures, made with the first HUD frame and kept across
    // frames; their textures are the HUD painter's.
    std::optional<menu::HudTextures> hud_textures;
    // The texts the last HUD frame drew, in pixels (test marks write them).
    std::vector<render::PaintedText> hud_painted;
    // When the last HUD frame ran, for the toolkit's frame time.
    std::optional<double> hud_seconds;
};

// ---- The layers ----

struct SceneLayers : FrameLayers {
    // Its lines go to the console log.
    SceneLayers();
    std::shared_ptr<render::RenderShared> shared;
    // Every renderer this engine made (tests count rebuilds by it).
    std::uint32_t renderers_created = 0;
    // The device's program counts when the last scene rebuild began.
    render::gpu::ProgramCounts programs_at_rebuild;
    render::gpu::DrawStateCounts draw_states_at_rebuild;
    // The counts after the first scene drawn since the rebuild.
    std::optional<render::gpu::DrawStateCounts> draw_states_after_scene;
    // What the menu frames have warmed up of the game frame.
    SceneWarmUp warm_up;
    // Whether the menu's frames still draw the last rebuilt scene's states
    // ahead of its first game frame.
    bool mission_warm_up = false;
    // Whether the start's time to its first frame was written.
    bool start_logged = false;

    void push_graphics_settings(Engine&) override;
    void rebuild_scene(Engine&) override;
    bool render_free_view(Engine&, const render::DrawTarget&, const ViewerCamera&,
                          float seconds) override;
    std::optional<float> tank_camera_fov(Engine&) override;
    bool read_aim_mode(Engine&) override;
    std::optional<render::CameraPose> prepare_world(Engine&) override;
    void update_effect_system(Engine&, std::uint32_t ms, float detail) override;
    void update_lights(Engine&, bool on, float seconds, float strength) override;
    void build_flame_sprites(Engine&) override;
    bool build_game_view(Engine&, std::uint32_t width, std::uint32_t height, std::uint64_t ms,
                         float vertical_fov_degrees) override;
    void drop_world(Engine&) override;
    bool draw_scene(Engine&, const render::DrawTarget&, float seconds) override;
    void run_hud_frame(Engine&, render::GuiLayer&, float width, float height,
                       double seconds) override;
    void load_stats_mark(Engine&, const char* label) override;
    void frame_shown(Engine&, bool menu) override;
    void warm_up_pipelines(Engine&, std::uint32_t width, std::uint32_t height) override;

    // A renderer of the frame state's scene with these settings, counted.
    std::optional<render::Renderer> make_renderer(Engine& engine,
                                                  const render::scene::RenderScene& scene,
                                                  render::RenderShared& shared,
                                                  const render::RenderSettings& settings);
    // A renderer now in use, made here or taken over: counted, and its
    // settings written to the console.
    void count_renderer(Engine& engine, const render::RenderSettings& settings);
    // What a first run starts with on the engine's adapter.
    render::RenderSettings first_run_settings(const Engine& engine) const;
};

// The frame state's scene part, made on first use.
SceneFrame& scene_frame(Engine& engine);

}  // namespace kr::engine
