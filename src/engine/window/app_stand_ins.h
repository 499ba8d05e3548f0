#pragma once

// Stand-ins for what the other parts of the window bring (the SDL event loop
// and the GPU surface, the frame step, the window-event routing, the GUI
// toolkit layer), under the names they were agreed on, so that the windowed
// application builds and its tests run before those parts are merged. Every
// definition in app_stand_ins.cpp is weak: the real one wins at link time.
// The merge replaces this header by the real ones (engine/window/
// display_modes.h, frame_draw.h, frame_step.h, gui_input.h, screenshot.h,
// sdl_window.h, window_events.h, window_system.h; render/gpu/surface.h,
// render/gpu_choice.h, render/gui/gui_draw.h, render/gui/toolkit_layer.h) and
// deletes both files.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host.h"
#include "engine/window/window_system.h"
#include "platform/result.h"
#include "platform/user_dir.h"
#include "render/gpu/gpu.h"
#include "render/gpu/surface.h"
#include "render/gui/gui_draw.h"
#include "render/gui/toolkit_layer.h"

namespace kr::render {

struct GuiRenderer {};
struct ToolkitRenderer {};

struct GpuDevice {
    gpu::Adapter adapter;
    gpu::Device device;
    gpu::Queue queue;
};

// A toolkit frame on the layer at the window's size and its end.
void begin_gui_frame(GuiLayer& layer, std::uint32_t window_width, std::uint32_t window_height,
                     float delta_seconds);
void end_gui_frame(GuiLayer& layer);

Result<GpuDevice> create_gpu(gpu::Surface* surface, const gpu::Instance& instance,
                             const platform::EnvLookup& env = platform::process_env);

}  // namespace kr::render

namespace kr::render::gpu {

PresentMode choose_present_mode(bool vsync, const std::vector<PresentMode>& supported);

struct SurfaceSize {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};
SurfaceSize surface_size(std::uint32_t width, std::uint32_t height);

SurfaceConfiguration game_surface_configuration(SurfaceConfiguration base,
                                                const SurfaceCapabilities& capabilities,
                                                bool vsync);

}  // namespace kr::render::gpu

namespace kr::engine {

struct Engine;
struct FrameState;

struct GuiInputAdapter {};
struct GuiFrameInput {};

// What the event loop drives.
struct LoopHandler {
    virtual ~LoopHandler() = default;
    virtual void on_resumed(WindowSystem& system) = 0;
    virtual void window_event(WindowSystem& system, const WindowEvent& event) = 0;
    virtual void device_event(WindowSystem& system, const MouseMotionEvent& motion) = 0;
    virtual void loop_exiting(WindowSystem& system) = 0;
    // The test script's "mark NAME".
    virtual void request_mark(const std::string& name) = 0;
};

// SDL's window system and its event loop.
class SdlWindowSystem final : public WindowSystem {
public:
    static Result<std::unique_ptr<SdlWindowSystem>> create(
        const platform::EnvLookup& env = platform::process_env);
    Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) override;
    void exit_loop() override;
    void run_event_loop(LoopHandler& handler);
};

std::vector<DisplayMode> list_display_modes(std::vector<DisplayMode> modes);

std::unique_ptr<FrameState> new_frame_state(const render::gpu::Device& device,
                                            const render::gpu::Queue& queue,
                                            render::gpu::TextureFormat format,
                                            std::string asset_dir, bool free_camera);
std::uint32_t frame_step(Engine& engine, float elapsed_ms);

void on_window_event(Engine& engine, WindowSystem& system, const WindowEvent& event);
void on_mouse_motion(Engine& engine, const MouseMotionEvent& motion);

// A test mark: PATH.png (the frame, RGBA rows top first) and PATH.txt
// ("title: {}", then the texts painted).
Status write_test_mark(const std::string& path, std::span<const std::uint8_t> rgba,
                       std::uint32_t width, std::uint32_t height, std::string_view title,
                       std::span<const render::PaintedText> painted);

}  // namespace kr::engine
