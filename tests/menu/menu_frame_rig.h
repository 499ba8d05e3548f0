#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_frame.h"
#include "render/device_setup.h"
#include "render/gui/toolkit_layer.h"
#include "support/headless_gpu.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"
#include "support/recording_painter.h"

// The whole menu frame over the headless harness: the frame's panel and
// overlay each paint into a recording painter of their own, the recording
// host answers, and each frame() feeds the harness's scripted input once.
namespace kr::test {

class MenuFrameRig {
public:
    explicit MenuFrameRig(menu::PixelSize size = {1280, 720})
        : window{size, render::gui_zoom_for(size.width, size.height)},
          menu(points(size.width), points(size.height), window.ppp),
          panel(menu.screen(), window.ppp),
          overlay(menu.screen(), window.ppp) {
        host.profiles = {{"Ada", "1.0", "3", "1200"}};
        host.player = "Ada";
        hooks.paint = [this](menu::MenuLayer layer, ImDrawList*,
                             const std::function<void(menu::Painter&)>& draw) {
            draw(layer == menu::MenuLayer::Panel ? panel : overlay);
        };
    }

    menu::MenuWindow window;
    MenuHarness menu;
    // What the last frame drew under any dialog, and on the overlay.
    RecordingPainter panel;
    RecordingPainter overlay;
    RecordingMenuHost host;
    menu::MenuState state = menu::new_menu_state(menu::Screen::MainMenu);
    menu::MenuScreens screens = menu::built_in_screens();
    menu::MenuFrameHooks hooks;

    std::optional<menu::MenuAction> frame() {
        panel.calls.clear();
        overlay.calls.clear();
        const std::optional<menu::MenuAction> action =
            menu::menu_frame(state, menu.ui, host, menu.input, window, hooks, screens);
        menu.input.presses.clear();
        menu.input.keys.clear();
        menu.input.text.clear();
        menu.input.wheel = {};
        menu.input.time += 1.0 / 60.0;
        return action;
    }

    // A whole click at p: the pointer comes, presses, lets go (three
    // frames); answers the action of the release frame, else of the press
    // frame (where a double click acts). `clicks` 2 makes the press the
    // second of a double click.
    std::optional<menu::MenuAction> click_at(menu::Point p, std::uint32_t clicks = 1) {
        menu.pointer_at(p.x, p.y);
        frame();
        menu.press(0, clicks);
        std::optional<menu::MenuAction> pressed = frame();
        menu.release();
        std::optional<menu::MenuAction> released = frame();
        return released ? released : pressed;
    }

    // The centre of the text drawn last frame on the painter; fails the test
    // when it was not drawn.
    static menu::Point centre_of(const RecordingPainter& painter, const std::string& text) {
        const std::vector<TextCall> found = painter.texts(text);
        EXPECT_FALSE(found.empty()) << text;
        if (found.empty()) {
            return {};
        }
        const TextCall& t = found.back();
        return {t.origin.x + t.text.width / 2.0f, t.origin.y + t.text.height / 2.0f};
    }

private:
    float points(std::uint32_t pixels) const { return static_cast<float>(pixels) / window.ppp; }
};

// One menu frame painted by the GUI layer over a clear colour on the
// headless device, at ppp 1, and read back as RGBA bytes.
struct GpuMenuFrame {
    std::optional<menu::MenuAction> action;
    std::vector<std::uint8_t> pixels;
};
inline GpuMenuFrame gpu_menu_frame(HeadlessGpu& g, menu::MenuState& state, menu::MenuHost& host,
                                   const menu::MenuScreens& screens, render::gpu::Color background,
                                   std::uint32_t width = 1280, std::uint32_t height = 720) {
    using render::gpu::TextureFormat;
    render::gpu::Texture texture = render::create_capture_texture(
        g.device, "menu target", width, height, TextureFormat::rgba8unorm);
    const render::DrawTarget target{g.device, g.queue, texture.create_view(), width, height};
    clear_view(g, target.view, background);
    auto layer = render::create_gui_layer(g.device, g.queue, TextureFormat::rgba8unorm);
    menu::MenuUi ui(layer->context);
    const menu::MenuWindow window{{width, height}, 1.0f};
    GpuMenuFrame frame;
    frame.action = menu::menu_frame(state, ui, host, menu::MenuInput{}, window,
                                    menu::gui_layer_hooks(*layer), screens);
    render::paint_gui(*layer, target, "menu");
    frame.pixels = render::read_texture_pixels(g.device, g.queue, texture, width, height,
                                               TextureFormat::rgba8unorm);
    return frame;
}

}  // namespace kr::test
