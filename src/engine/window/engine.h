#pragma once

// The windowed game object: the host with its window, the graphics it draws
// with, the frame clock and the input state. Built by new_engine, given its
// window by create_window, torn down by release_graphics.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_session.h"
#include "engine/window/frame_layers.h"
#include "engine/window/frame_state.h"
#include "engine/window/gui_input.h"
#include "engine/window/link_keeper.h"
#include "engine/window/window_system.h"
#include "render/gpu/gpu.h"
#include "render/gpu/surface.h"

namespace kr::engine {

enum class CursorMode : std::uint8_t { Locked = 0, Confined = 1, Released = 2 };

// One key, button, motion or wheel input under the earlier game's key name.
struct InputEvent {
    // 0 button (a key or a mouse button), 1 axis.
    std::uint8_t kind = 0;
    // 0 keyboard, 1 mouse.
    std::uint8_t device = 0;
    bool pressed = false;
    float value = 0.0f;
    std::string name;
};

using SteadyInstant = std::chrono::steady_clock::time_point;

// The pacing fields, outside the frame-drawing state.
struct FrameClock {
    SteadyInstant last_redraw{};
    std::optional<SteadyInstant> next_deadline;
    std::uint32_t present_interval = 1;
    std::uint32_t repeats_left = 0;
    // The copy of the last new frame ("fps limit frame").
    render::gpu::Texture held_frame;
};

// Everything the engine draws with, from create_window to release_graphics.
struct GraphicsState {
    std::shared_ptr<Window> window;
    render::gpu::Surface surface;
    render::gpu::Adapter adapter;
    render::gpu::Device device;
    render::gpu::Queue queue;
    render::gpu::SurfaceConfiguration config;
    std::unique_ptr<FrameState> frame;
    // The GUI toolkit's window-input adapter, with the menu.
    std::unique_ptr<GuiInputAdapter> gui_input;
};

struct Engine {
    std::unique_ptr<HostContext> host;
    std::unique_ptr<HostRulesHooks> hooks;
    std::unique_ptr<HostParts> parts;
    std::filesystem::path asset_dir;

    bool reimport_requested = false;
    bool restart_requested = false;
    // A window handed over by the setup screen for create_window to use.
    std::shared_ptr<Window> handed_window;
    std::optional<GraphicsState> graphics;
    FrameClock clock;
    std::vector<render::gpu::PresentMode> present_modes;

    // Input state.
    std::unordered_set<KeyCode> held_keys;
    bool right_button_held = false;
    bool window_focused = true;
    CursorMode cursor_mode = CursorMode::Released;
    bool free_camera_mode = false;
    std::string title_shown;
    GuiInputQueue gui_input_queue;

    // What the frame draws of the game: empty until the later layers land.
    std::unique_ptr<FrameLayers> layers;
    // Time source of the frame clock and the fps counter (tests set a fake).
    std::function<SteadyInstant()> now = [] { return std::chrono::steady_clock::now(); };

    // --- Frame step, pacing and capture (frame_step.h, frame_draw.h,
    // screenshot.h) ---
    // One host tick; empty runs host_tick on the host, its hooks and parts
    // (tests count ticks without a world).
    std::function<void(Engine&)> tick;
    // The frame-rate wait's sleep of the engine thread (tests record it).
    std::function<void(std::chrono::nanoseconds)> sleep = [](std::chrono::nanoseconds d) {
        std::this_thread::sleep_for(d);
    };
    // The surface image and its present as the pacing and the capture reach
    // them; empty: the graphics state's surface (tests stand a plain
    // texture in).
    std::function<Result<render::gpu::SurfaceTexture>(Engine&)> acquire_image;
    std::function<void(Engine&)> present_image;
    // A test mark's path without extension: the next capture also writes
    // PATH.png and PATH.txt.
    std::optional<std::string> pending_mark;
    // --- Input routing (window_events.h, input_routing.h) ---
    // The menu's claim on the keys and the mouse: unset while the engine has
    // no menu, which leaves every input to the game; the menu layers set it
    // (true unless the menu shows the game view without a screen over it).
    std::function<bool(const Engine&)> menu_takes_input;
    // While the menu takes the input: a text field of it takes what is
    // typed, so a printable key goes to the field before any binding.
    std::function<bool(const Engine&)> menu_takes_text;
    // Started with --debug: the window title also shows the dialog stack.
    bool debug_title = false;
    // Keeps the server's link alive while the frame is held in long work
    // (a scene's build, a first frame's shader compiles). Last, so that its
    // thread ends before the host goes.
    std::unique_ptr<LinkKeeper> link_keeper;
};

// The engine over a booted host: free camera when a mission was given on the
// command line; no graphics yet.
std::unique_ptr<Engine> new_engine(std::unique_ptr<HostContext> host,
                                   const std::filesystem::path& asset_dir, bool mission_given);

}  // namespace kr::engine
