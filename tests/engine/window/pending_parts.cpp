// Stand-ins for the frame step, frame drawing, screenshot, GUI layer and
// surface functions that are being written beside the window input, so the
// input tests link. None of them is reached by a test here. Removed once
// those parts are merged.

#include "pending_parts.h"

#include "engine/window/frame_draw.h"
#include "engine/window/frame_step.h"
#include "engine/window/gui_input_adapter.h"
#include "engine/window/screenshot.h"
#include "render/gpu/surface.h"
#include "render/gui/toolkit_layer.h"

namespace kr::render {
struct ToolkitRenderer {};
GuiLayer::GuiLayer() = default;
GuiLayer::~GuiLayer() = default;
void fit_gui_zoom(GuiLayer&, std::uint32_t, std::uint32_t) {}

namespace gpu {
PresentMode choose_present_mode(bool vsync, const std::vector<PresentMode>&) {
    return vsync ? PresentMode::fifo : PresentMode::immediate;
}
void Surface::configure(const Device&, const SurfaceConfiguration&) {}
Result<SurfaceTexture> Surface::get_current_texture() {
    return err("no surface");
}
}  // namespace gpu
}  // namespace kr::render

namespace kr::engine {
// What of the toolkit adapter the tests read: the keys and the focus.
void gui_window_event(GuiInputAdapter& adapter, const WindowEvent& event) {
    if (const auto* key = std::get_if<KeyboardEvent>(&event)) {
        adapter.keys.push_back({key->key, key->pressed});
    } else if (const auto* focus = std::get_if<FocusEvent>(&event)) {
        adapter.focused = focus->focused;
    }
}
GuiFrameInput take_gui_input(GuiInputAdapter&, double, std::uint32_t, std::uint32_t, float) {
    return {};
}

bool redraw_repeat(Engine&) {
    return false;
}
float take_elapsed_ms(Engine&) {
    return 0.0f;
}
std::uint32_t frame_step(Engine&, float) {
    return 0;
}
void hold_and_present(Engine&, render::gpu::SurfaceTexture&) {}
void frame_rate_wait(Engine&) {}
void draw_frame(Engine&, const render::DrawTarget&, float) {}
std::string describe_canvas(const std::vector<LegacyDialog>&) {
    return {};
}
void capture_screenshot(Engine&, const render::gpu::Texture&, const render::DrawTarget&) {}
}  // namespace kr::engine
