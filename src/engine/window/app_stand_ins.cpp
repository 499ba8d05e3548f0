/*
 * Lets the windowed program run with little or no real output. A surface wraps a window's context,
 * the GPU device is made from that same context, configuring the surface stores the device and
 * size, and each frame then draws into an ordinary texture that is not shown on screen. The order
 * matters: create the surface, create the device, configure, then ask for the current texture. GUI
 * painting and the frame step do nothing, while opening a window or writing a test mark returns an
 * error.
 */
#include "engine/window/app_stand_ins.h"

#include <algorithm>
#include <utility>

#include "engine/window/engine.h"
#include "render/gui/toolkit_layer.h"

// Weak, so that the parts that own these names replace them at link time.
#define KR_STAND_IN __attribute__((weak))

namespace kr::render::gpu {

// The state behind a Surface handle. The context is there from creation; the device and config
// mean nothing until configured is true.
struct SurfaceImpl {
    std::shared_ptr<GlContext> context;
    Device device;
    SurfaceConfiguration config;
    bool configured = false;
};

namespace {

// The adapter owns its context; the window keeps its own share of it.
struct SharedContext final : GlContext {
    // The adapter request takes a unique_ptr, but the surface holds its context by shared_ptr.
    // This wrapper is what the adapter owns, so destroying it drops one reference and leaves the
    // surface's context alive.
    explicit SharedContext(std::shared_ptr<GlContext> inner) : inner_(std::move(inner)) {}
    bool make_current() override { return inner_->make_current(); }
    std::string describe() const override { return inner_->describe(); }
    std::shared_ptr<GlContext> inner_;
};

}  // namespace

KR_STAND_IN const char* present_mode_name(PresentMode mode) {
    switch (mode) {
        case PresentMode::fifo:
            return "Fifo";
        case PresentMode::immediate:
            return "Immediate";
        case PresentMode::mailbox:
            return "Mailbox";
    }
    // Reached only by a value outside the three enumerators, such as a cast integer.
    return "?";
}

// The answer is fixed whatever the adapter. Mailbox is not offered, so with vsync off
// choose_present_mode settles on immediate, and both copy usages pass the test in
// game_surface_configuration.
KR_STAND_IN SurfaceCapabilities Surface::capabilities(const Adapter&) const {
    SurfaceCapabilities caps;
    caps.formats = {TextureFormat::rgba8unorm_srgb};
    caps.present_modes = {PresentMode::fifo, PresentMode::immediate};
    caps.usages = TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC | TextureUsage::COPY_DST;
    return caps;
}

// Fields other than the size keep their struct defaults. A zero side becomes 1, so 0 by 600 gives
// 1 by 600; the result is never empty.
KR_STAND_IN std::optional<SurfaceConfiguration> Surface::default_configuration(
    const Adapter&, std::uint32_t width, std::uint32_t height) const {
    SurfaceConfiguration config;
    config.width = std::max(width, 1u);
    config.height = std::max(height, 1u);
    return config;
}

// Needs a surface from create_surface, as impl_ is used without a test. Calling it again, after a
// resize for example, replaces the size that the next texture is made with.
KR_STAND_IN void Surface::configure(const Device& device, const SurfaceConfiguration& config) {
    impl_->device = device;
    impl_->config = config;
    impl_->configured = true;
}

// Every call makes a new texture with the stored device, so two calls without a present between
// them give two separate images.
KR_STAND_IN Result<SurfaceTexture> Surface::get_current_texture() {
    if (!impl_ || !impl_->configured) {
        return err(std::string("the surface is not configured"));
    }
    TextureDescriptor descriptor;
    descriptor.label = "surface image";
    descriptor.size = {impl_->config.width, impl_->config.height, 1};
    descriptor.format = impl_->config.format;
    descriptor.usage = impl_->config.usage;
    return SurfaceTexture{impl_->device.create_texture(descriptor)};
}

KR_STAND_IN void Surface::present() {}

KR_STAND_IN Result<Surface> create_surface(std::shared_ptr<GlContext> window_context) {
    Surface surface;
    surface.impl_ = std::make_shared<SurfaceImpl>();
    surface.impl_->context = std::move(window_context);
    return surface;
}

// With vsync on, the supported list is not consulted. With it off, the order of preference is set
// here and not by the list: {mailbox, immediate} still gives immediate, and an empty list gives
// fifo.
KR_STAND_IN PresentMode choose_present_mode(bool vsync, const std::vector<PresentMode>& supported) {
    if (vsync) {
        return PresentMode::fifo;
    }
    for (PresentMode mode : {PresentMode::immediate, PresentMode::mailbox}) {
        if (std::find(supported.begin(), supported.end(), mode) != supported.end()) {
            return mode;
        }
    }
    return PresentMode::fifo;
}

KR_STAND_IN SurfaceSize surface_size(std::uint32_t width, std::uint32_t height) {
    return {std::max(width, 1u), std::max(height, 1u)};
}

KR_STAND_IN SurfaceConfiguration game_surface_configuration(SurfaceConfiguration config,
                                                            const SurfaceCapabilities& capabilities,
                                                            bool vsync) {
    config.present_mode = choose_present_mode(vsync, capabilities.present_modes);
    config.desired_maximum_frame_latency = 1;
    // Copy usages are added one at a time, only where the surface supports them; the usage already
    // in the base configuration is kept.
    for (std::uint32_t usage : {TextureUsage::COPY_SRC, TextureUsage::COPY_DST}) {
        if ((capabilities.usages & usage) != 0) {
            config.usage |= usage;
        }
    }
    return config;
}

}  // namespace kr::render::gpu

namespace kr::render {

// Errors from the adapter or device request are passed on unchanged. The surface must come first,
// because its context is the one the device runs on.
KR_STAND_IN Result<GpuDevice> create_gpu(gpu::Surface* surface, const gpu::Instance& instance,
                                         const platform::EnvLookup&) {
    if (surface == nullptr || !surface->impl_) {
        return err(std::string("no surface"));
    }
    auto adapter =
        instance.request_adapter(std::make_unique<gpu::SharedContext>(surface->impl_->context));
    if (!adapter) {
        return err(adapter.error());
    }
    gpu::DeviceDescriptor descriptor;
    descriptor.label = "window device";
    auto device = adapter->request_device(descriptor);
    if (!device) {
        return err(device.error());
    }
    return GpuDevice{*adapter, *device, device->queue()};
}

KR_STAND_IN GuiLayer::GuiLayer() = default;
KR_STAND_IN GuiLayer::~GuiLayer() = default;

KR_STAND_IN std::unique_ptr<GuiLayer> create_gui_layer(const gpu::Device&, const gpu::Queue&,
                                                       gpu::TextureFormat) {
    return std::make_unique<GuiLayer>();
}

KR_STAND_IN float gui_zoom_for(std::uint32_t width, std::uint32_t height) {
    // The tighter side decides, against a 1280 by 720 base: 1920 by 1080 gives 1.5, 1920 by 720
    // gives 1.0, and 320 by 180 gives 0.25, raised to 0.5.
    return std::max(
        std::min(static_cast<float>(width) / 1280.0f, static_cast<float>(height) / 720.0f), 0.5f);
}

KR_STAND_IN void fit_gui_zoom(GuiLayer& layer, std::uint32_t width, std::uint32_t height) {
    const float zoom = gui_zoom_for(width, height);
    // The tolerance keeps rounding noise from counting as a zoom change.
    if (std::abs(zoom - layer.zoom) > 0.0001f) {
        layer.zoom = zoom;
    }
}

KR_STAND_IN void paint_gui(GuiLayer&, const DrawTarget&, const char*) {}
KR_STAND_IN void begin_gui_frame(GuiLayer&, std::uint32_t, std::uint32_t, float) {}
KR_STAND_IN void end_gui_frame(GuiLayer&) {}

}  // namespace kr::render

namespace kr::engine {

KR_STAND_IN bool is_input_event(const WindowEvent& event) {
    return std::holds_alternative<KeyboardEvent>(event) ||
           std::holds_alternative<ModifiersEvent>(event) ||
           std::holds_alternative<TextEvent>(event) ||
           std::holds_alternative<CursorMovedEvent>(event) ||
           std::holds_alternative<WheelEvent>(event) ||
           std::holds_alternative<MouseButtonEvent>(event);
}

KR_STAND_IN Result<std::unique_ptr<SdlWindowSystem>> SdlWindowSystem::create(
    const platform::EnvLookup&) {
    return err(std::string("the window library is not part of this build"));
}
KR_STAND_IN Result<std::shared_ptr<Window>> SdlWindowSystem::create_window(
    const WindowAttributes&) {
    return err(std::string("the window library is not part of this build"));
}
KR_STAND_IN void SdlWindowSystem::exit_loop() {}
// Returns at once without calling the handler.
KR_STAND_IN void SdlWindowSystem::run_event_loop(LoopHandler&) {}

KR_STAND_IN std::vector<DisplayMode> list_display_modes(std::vector<DisplayMode> modes) {
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    // std::unique drops only neighbouring equals, so the sort must come first.
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    return modes;
}

KR_STAND_IN std::unique_ptr<FrameState> new_frame_state(const render::gpu::Device&,
                                                        const render::gpu::Queue&,
                                                        render::gpu::TextureFormat format,
                                                        std::string asset_dir, bool free_camera) {
    auto state = std::make_unique<FrameState>();
    state->surface_format = format;
    state->asset_dir = std::move(asset_dir);
    state->free_camera = free_camera;
    return state;
}

KR_STAND_IN std::uint32_t frame_step(Engine&, float) {
    return 0;
}

// The window events of the game: a close asks the engine to quit, and the
// redraw that follows saves and ends the loop.
KR_STAND_IN void on_window_event(Engine& engine, WindowSystem& system, const WindowEvent& event) {
    // Until the engine has graphics every event is dropped, a close request included.
    if (!engine.graphics) {
        return;
    }
    if (std::holds_alternative<CloseRequestedEvent>(event)) {
        engine.host->quit_requested = true;
    } else if (std::holds_alternative<RedrawRequestedEvent>(event) && engine.host->quit_requested) {
        // Saving comes before the loop is told to end. A close alone only sets the flag, so
        // nothing is saved until a redraw arrives.
        shutdown_and_save(*engine.host, *engine.hooks);
        system.exit_loop();
    }
}

KR_STAND_IN void on_mouse_motion(Engine&, const MouseMotionEvent&) {}

KR_STAND_IN Status write_test_mark(const std::string&, std::span<const std::uint8_t>, std::uint32_t,
                                   std::uint32_t, std::string_view,
                                   std::span<const render::PaintedText>) {
    return err(std::string("no PNG encoder in this build"));
}

}  // namespace kr::engine
