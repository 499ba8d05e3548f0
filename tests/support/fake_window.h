#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/window/window_system.h"
#include "platform/result.h"

// Recording stand-ins for the window library: a window that keeps what was
// asked of it (titles, grabs, cursor, size requests, redraws) and a window
// system that makes them and records the loop's exit.
namespace kr::test {

class FakeWindow : public engine::Window {
public:
    // Every title set, in order.
    std::vector<std::string> titles;
    // Every grab asked for, refused ones included.
    std::vector<engine::GrabMode> grab_requests;
    engine::GrabMode grab = engine::GrabMode::None;
    bool cursor_visible = true;
    // Every cursor warp, in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> warps;
    std::vector<engine::DisplayMode> size_requests;
    std::vector<bool> full_screen_calls;
    std::uint32_t redraw_requests = 0;

    // Answers the tests set.
    bool refuse_locked = false;
    bool refuse_confined = false;
    engine::DisplayMode size{800, 600};
    double scale = 1.0;
    engine::DisplayMode monitor{1920, 1080};
    std::vector<engine::DisplayMode> modes;
    std::optional<double> refresh_hz = 60.0;

    void set_title(const std::string& title) override { titles.push_back(title); }
    bool set_grab(engine::GrabMode mode) override {
        grab_requests.push_back(mode);
        if ((mode == engine::GrabMode::Locked && refuse_locked) ||
            (mode == engine::GrabMode::Confined && refuse_confined)) {
            return false;
        }
        grab = mode;
        return true;
    }
    void set_cursor_visible(bool visible) override { cursor_visible = visible; }
    bool set_cursor_position(std::int32_t x, std::int32_t y) override {
        warps.emplace_back(x, y);
        return true;
    }
    engine::DisplayMode inner_size() const override { return size; }
    void set_full_screen(bool on) override { full_screen_calls.push_back(on); }
    void request_inner_size(std::uint32_t width, std::uint32_t height) override {
        size_requests.push_back({width, height});
    }
    void request_redraw() override { ++redraw_requests; }
    double scale_factor() const override { return scale; }
    engine::DisplayMode monitor_size() const override { return monitor; }
    std::vector<engine::DisplayMode> monitor_modes() const override { return modes; }
    std::optional<double> refresh_rate_hz() const override { return refresh_hz; }
    Result<std::shared_ptr<render::gpu::GlContext>> gl_context() override {
        return err("the fake window has no GL context");
    }
};

class FakeWindowSystem : public engine::WindowSystem {
public:
    // Every window made, in order, with the attributes asked for.
    std::vector<std::shared_ptr<FakeWindow>> windows;
    std::vector<engine::WindowAttributes> attributes;
    std::uint32_t exit_requests = 0;
    // When set, create_window fails with this text.
    std::optional<std::string> create_error;

    Result<std::shared_ptr<engine::Window>> create_window(
        const engine::WindowAttributes& asked) override {
        attributes.push_back(asked);
        if (create_error) {
            return err(*create_error);
        }
        auto window = std::make_shared<FakeWindow>();
        window->size = {asked.width, asked.height};
        windows.push_back(window);
        return std::shared_ptr<engine::Window>(window);
    }
    void exit_loop() override { ++exit_requests; }
};

}  // namespace kr::test
