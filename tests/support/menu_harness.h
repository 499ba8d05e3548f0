#pragma once

#include <imgui.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "menu/menu_canvas.h"
#include "support/recording_painter.h"

// A headless menu for widget tests: a toolkit context of its own that shares
// the font atlas of headless_font_context() (real fonts, built on the CPU,
// no GPU), a MenuUi over it and a RecordingPainter, driven one frame at a
// time by a scripted MenuInput. A frame feeds `input`, opens the panel (or
// the overlay), hands the test a MenuCanvas and closes the frame; what the
// frame drew, queued and hovered stays readable until the next one.
//
//   MenuHarness menu;
//   menu.pointer_at(100, 100);
//   menu.press();
//   menu.frame([&](menu::MenuCanvas& c) { r = menu::interact_named(c, "b", rect, true); });
//   menu.release();
//   menu.frame(...);   // the click
namespace kr::test {

class MenuHarness {
    // First: the MenuUi below is made over it.
    ImGuiContext* context_;

public:
    // The canvas: the 1280 x 720 rectangle centred in the screen.
    static constexpr float kCanvasWidth = 1280.0f;
    static constexpr float kCanvasHeight = 720.0f;

    // A screen of width x height points at ppp physical pixels per point
    // (a 2560 x 1080 window at ppp 1.5 is 1706.67 x 720 points).
    explicit MenuHarness(float width = 1280.0f, float height = 720.0f, float ppp = 1.0f)
        : context_(make_context()), ui(context_), painter({0.0f, 0.0f, width, height}, ppp) {}
    ~MenuHarness() { ImGui::DestroyContext(context_); }
    MenuHarness(const MenuHarness&) = delete;
    MenuHarness& operator=(const MenuHarness&) = delete;

    // The input of the next frame. The pointer, the held buttons and the time
    // carry over; presses, keys, text and the wheel are this frame's only and
    // are cleared after it.
    menu::MenuInput input;
    // The next frames' canvases are covered (content under a dialog).
    bool covered = false;
    // Seconds the time moves on after each frame.
    double frame_seconds = 1.0 / 60.0;

    menu::MenuUi ui;
    // The calls of the last frame only.
    RecordingPainter painter;
    // What the last frame's canvas queued and hovered.
    std::vector<std::uint8_t> sounds;
    menu::WidgetId hovered = 0;

    menu::Rect screen() const { return painter.screen_rect; }
    menu::Rect canvas() const {
        const menu::Rect s = screen();
        const float x0 = s.x0 + (s.width() - kCanvasWidth) / 2.0f;
        const float y0 = s.y0 + (s.height() - kCanvasHeight) / 2.0f;
        return {x0, y0, x0 + kCanvasWidth, y0 + kCanvasHeight};
    }

    // One frame with the body in the central panel.
    template <class Body>
    void frame(Body&& body) {
        run(false, std::forward<Body>(body));
    }
    // One frame with the body in the overlay (over an empty panel).
    template <class Body>
    void overlay_frame(Body&& body) {
        run(true, std::forward<Body>(body));
    }

    // ---- Input helpers: they change the next frame's input ----

    void pointer_at(float x, float y) { input.pointer = menu::Point{x, y}; }
    void pointer_gone() { input.pointer.reset(); }
    // A press at the pointer (the origin when it is gone), held afterwards.
    void press(std::uint8_t button = 0, std::uint32_t clicks = 1) {
        input.presses.push_back({button, input.pointer.value_or(menu::Point{}), clicks});
        input.buttons_down[button] = true;
    }
    void release(std::uint8_t button = 0) { input.buttons_down[button] = false; }
    // Press in one frame, release in the next: a whole click takes two.
    template <class Body>
    void click(Body&& body, std::uint8_t button = 0) {
        press(button);
        frame(body);
        release(button);
        frame(body);
    }
    void key(menu::MenuKey key, bool repeat = false) { input.keys.push_back({key, repeat}); }
    // The key pressed while Ctrl is held.
    void ctrl_key(menu::MenuKey key) { input.keys.push_back({key, false, true}); }
    void type(std::string text) { input.text += text; }
    // Points, positive up (y) and right (x).
    void wheel(float dx, float dy) { input.wheel = {input.wheel.x + dx, input.wheel.y + dy}; }
    void advance(double seconds) { input.time += seconds; }

private:
    static ImGuiContext* make_context() {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGuiContext* made = ImGui::CreateContext(shared_atlas());
        ImGui::SetCurrentContext(made);
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().LogFilename = nullptr;
        ImGui::SetCurrentContext(previous);
        return made;
    }

    static ImFontAtlas* shared_atlas() {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(headless_font_context());
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        ImGui::SetCurrentContext(previous);
        return atlas;
    }

    template <class Body>
    void run(bool in_overlay, Body&& body) {
        painter.calls.clear();
        const menu::Rect s = screen();
        ui.begin_frame(input, s.width(), s.height(), painter.ppp);
        if (in_overlay) {
            ui.begin_panel();
            ui.end_panel();
            ui.begin_overlay();
        } else {
            ui.begin_panel();
        }
        menu::MenuCanvas canvas{{}, painter, ui, this->canvas(), s, 0, covered};
        body(canvas);
        sounds = std::move(canvas.sounds);
        hovered = canvas.hovered;
        if (in_overlay) {
            ui.end_overlay();
        } else {
            ui.end_panel();
        }
        ui.end_frame();
        input.presses.clear();
        input.keys.clear();
        input.text.clear();
        input.wheel = {};
        input.time += frame_seconds;
    }
};

}  // namespace kr::test
