#pragma once

// The frame-drawing state of the windowed game: built with the window's
// graphics, dropped with them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "render/gpu/gpu.h"
#include "render/gui/gui_draw.h"
#include "render/gui/toolkit_layer.h"

namespace kr::engine {

struct ViewerCamera {
    float x = 0.0f;
    float y = -150.0f;
    float z = 100.0f;
    float yaw = 0.0f;
    float pitch = -0.3f;
};

// The pending input of the next menu frame (the toolkit's, opaque here: a
// shared pointer, so the frame state is dropped where the type is unknown).
struct GuiFrameInput;
// The game's scene, renderer and effects (scene_layers.h).
struct SceneFrame;
// The menu's toolkit context over menu_gui's (menu_pass.h).
struct MenuContext;

struct FrameState {
    std::chrono::steady_clock::time_point created{};
    std::shared_ptr<GuiFrameInput> pending_gui_input;
    std::unique_ptr<render::GuiLayer> menu_gui;
    // Made with menu_gui's context and dropped before it.
    std::shared_ptr<MenuContext> menu_context;
    render::GuiText fps_text;
    std::optional<std::chrono::steady_clock::time_point> last_draw;
    double frame_ms_sum = 0.0;
    double fps = 0.0;
    double frame_ms = 0.0;
    std::uint32_t frames_counted = 0;
    std::string asset_dir;
    // The HUD's GUI context and renderer, made on first use.
    std::unique_ptr<render::GuiLayer> hud_painter;
    std::unique_ptr<render::GuiRenderer> gui_pipeline;
    render::gpu::TextureFormat surface_format = render::gpu::TextureFormat::rgba8unorm_srgb;
    std::uint32_t reread_countdown = 0;
    float dynamic_light_strength = 1.0f;
    float hud_scale = 1.0f;
    ViewerCamera viewer_camera;
    float accumulator = 0.0f;
    float scaled_dt = 0.0f;
    float aging_carry = 0.0f;
    float effects_carry = 0.0f;
    bool show_fps = false;
    bool dynamic_lights = true;
    bool free_camera = false;
    bool renderer_ready = false;
    // Whether the last frame drew the menu alone.
    bool menu_alone = false;
    // Made by the first scene rebuild; dropped with the frame state, before
    // the device its renderer draws with.
    std::shared_ptr<SceneFrame> scene;
    // Whether a scene is loaded, and the mission's display name it copied.
    bool has_scene = false;
    std::string scene_display_name;
};

}  // namespace kr::engine
