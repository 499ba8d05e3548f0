#pragma once

// What a frame draws of the game, one seam each: the scene and renderer
// (world description, game view, scene pass, free-camera view), the effects
// and lights, the HUD, the menu and the garage preview. The later layers
// implement it; until then every operation draws nothing and the engine has
// no menu. Tests record the calls.

#include <cstdint>
#include <memory>
#include <optional>

#include "render/device_setup.h"
#include "render/gui/gui_draw.h"
#include "render/gui/toolkit_layer.h"

namespace kr::engine {

struct AimCamera;
struct Engine;
struct GuiFrameInput;
struct ViewerCamera;

// How the menu shows in this frame: not at all (also: no menu), alone in
// place of the game, or over the game.
enum class MenuShow : std::uint8_t { none, alone, over_game };

struct FrameLayers {
    virtual ~FrameLayers() = default;

    // ---- Frame step ----
    // Turns the screen requests the scripts made during the ticks into menu
    // screens; only called while the engine has a menu.
    virtual void show_legacy_gui(Engine&) {}
    // The loaded game's aim camera, the one the game step and the chase
    // camera read; none without a game. Not a layer's to replace: there is
    // one aim state.
    AimCamera* aim_camera(Engine& engine);
    // Pushes the graphics settings into the renderer when a scene and a
    // settings snapshot exist.
    virtual void push_graphics_settings(Engine&) {}
    // Rebuilds the scene and renderer for the loaded mission.
    virtual void rebuild_scene(Engine&) {}

    // ---- Frame drawing ----
    // Free camera: draws the scene from the viewer camera; false when there
    // is no renderer (the frame is then cleared).
    virtual bool render_free_view(Engine&, const render::DrawTarget&, const ViewerCamera&,
                                  float /*seconds*/) {
        return false;
    }
    virtual MenuShow menu_show(Engine&) { return MenuShow::none; }
    // The horizontal field of view of the local tank's camera, when a game
    // state, a local player object and its tank exist.
    virtual std::optional<float> tank_camera_fov(Engine&) { return std::nullopt; }
    // The aim flag: the aim camera is active and input.aim_mode is on.
    virtual bool read_aim_mode(Engine&) { return false; }
    // Prepares this frame's world description when a scene exists; gives
    // where its camera looks from, none without one.
    virtual std::optional<render::CameraPose> prepare_world(Engine&) { return std::nullopt; }
    // Particle effects over the world description: the whole milliseconds of
    // effect time, with the game state's pending effect events.
    virtual void update_effect_system(Engine&, std::uint32_t /*ms*/, float /*detail*/) {}
    // Dynamic lights: with `on`, the point lights of this frame's effects
    // replace the renderer's; off, the renderer gets none.
    virtual void update_lights(Engine&, bool /*on*/, float /*seconds*/, float /*strength*/) {}
    virtual void build_flame_sprites(Engine&) {}
    // The frame's game view (the HUD's view of the game); false without one.
    virtual bool build_game_view(Engine&, std::uint32_t /*width*/, std::uint32_t /*height*/,
                                 std::uint64_t /*ms*/, float /*vertical_fov_degrees*/) {
        return false;
    }
    // The canvas does not show the play GUI: the world description is not
    // drawn this frame.
    virtual void drop_world(Engine&) {}
    // The 3D part of the frame passes, when renderer, scene and world
    // description exist; false when only the clear pass is to run.
    virtual bool draw_scene(Engine&, const render::DrawTarget&, float /*seconds*/) { return false; }
    // The HUD frame of this frame's game view on the HUD painter's context,
    // over a screen of width x height GUI units; its output stays with the
    // context for painting.
    virtual void run_hud_frame(Engine&, render::GuiLayer&, float /*width*/, float /*height*/,
                               double /*seconds*/) {}
    // Ends the load-statistics span at the first game frame after a scene
    // rebuild.
    virtual void load_stats_mark(Engine&, const char* /*label*/) {}
    // After a frame was shown in the window (`menu`: it drew the menu
    // alone): the first one's is the load statistics' time from the process
    // start.
    virtual void frame_shown(Engine&, bool /*menu*/) {}
    // The menu frame on this input; its output stays with the layer.
    virtual void run_menu_frame(Engine&, render::GuiLayer&, std::shared_ptr<GuiFrameInput>,
                                std::uint32_t /*width*/, std::uint32_t /*height*/,
                                double /*seconds*/) {}
    // The garage preview the menu asked for.
    virtual void render_tank_preview(Engine&, render::GuiLayer&, double /*seconds*/) {}
    // After a frame of the menu alone, in a window of this size: one step of
    // linking the programs the game frame will use and drawing them once, so
    // that a mission's start finds them linked and their machine code made.
    virtual void warm_up_pipelines(Engine&, std::uint32_t /*width*/, std::uint32_t /*height*/) {}
};

// The engine's layers, or ones that draw nothing while it has none.
FrameLayers& frame_layers(Engine& engine);

}  // namespace kr::engine
