/*
 * Lets the frame code run with its outside replaced: time, sleeping, ticking and the layers are
 * functions and objects that a test presets and reads back. FrameEngine builds the engine around
 * one RecordingLayers and keeps a pointer to it, so a test sets the answers there, calls the frame
 * code and then inspects the calls and arguments. Tests that draw for real call use() before they
 * touch the frame state, because it puts a new one in place.
 */
#pragma once

// An engine for the frame's tests: a bare host, a graphics state without a
// window, a frame state, a clock the test moves and layers that record what
// the frame asked of them.

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/window/engine.h"
#include "engine/window/frame_draw.h"
#include "engine/window/frame_layers.h"
#include "engine/window/gui_input_adapter.h"
#include "support/headless_gpu.h"

namespace kr::test {

// Every seam call in order, by name.
struct RecordingLayers : engine::FrameLayers {
    // Grows until a test clears it; the names are what the tests compare, and some, such as
    // "effects", are shorter than the method's.
    std::vector<std::string> calls;
    // From here to tank_fov the fields are answers a test sets in advance; the ones after it hold
    // the arguments of the latest call and keep their value when a frame leaves that call out.
    engine::MenuShow menu = engine::MenuShow::none;
    std::optional<render::CameraPose> world;
    bool game_view = false;
    bool scene_drawn = false;
    bool aim_mode = false;
    std::optional<float> tank_fov;
    std::uint32_t effect_ms = 0;
    bool lights_on = false;
    float hud_zoom = 0;
    std::array<float, 2> hud_screen{};

    void show_legacy_gui(engine::Engine&) override { calls.push_back("show_legacy_gui"); }
    void push_graphics_settings(engine::Engine&) override { calls.push_back("push_settings"); }
    void rebuild_scene(engine::Engine&) override { calls.push_back("rebuild_scene"); }
    bool render_free_view(engine::Engine&, const render::DrawTarget&, const engine::ViewerCamera&,
                          float) override {
        calls.push_back("render_free_view");
        return false;
    }
    // This query and the two after it leave no entry in calls, so expected lists do not mention
    // them.
    engine::MenuShow menu_show(engine::Engine&) override { return menu; }
    std::optional<float> tank_camera_fov(engine::Engine&) override { return tank_fov; }
    bool read_aim_mode(engine::Engine&) override { return aim_mode; }
    std::optional<render::CameraPose> prepare_world(engine::Engine&) override {
        calls.push_back("prepare_world");
        return world;
    }
    void update_effect_system(engine::Engine&, std::uint32_t ms, float) override {
        effect_ms = ms;
        calls.push_back("effects");
    }
    void update_lights(engine::Engine&, bool on, float, float) override {
        lights_on = on;
        calls.push_back("lights");
    }
    void build_flame_sprites(engine::Engine&) override { calls.push_back("flame_sprites"); }
    bool build_game_view(engine::Engine&, std::uint32_t, std::uint32_t, std::uint64_t,
                         float) override {
        calls.push_back("game_view");
        return game_view;
    }
    void drop_world(engine::Engine&) override { calls.push_back("drop_world"); }
    bool draw_scene(engine::Engine&, const render::DrawTarget&, float) override {
        calls.push_back("draw_scene");
        return scene_drawn;
    }
    void run_hud_frame(engine::Engine&, render::GuiLayer& painter, float width, float height,
                       double) override {
        // Copied during the call, since the painter is just a reference and the test looks after
        // the frame has ended.
        hud_zoom = painter.zoom;
        hud_screen = {width, height};
        calls.push_back("hud");
    }
    void load_stats_mark(engine::Engine&, const char* label) override {
        calls.push_back(std::string("mark ") + label);
    }
    void run_menu_frame(engine::Engine&, render::GuiLayer&, std::shared_ptr<engine::GuiFrameInput>,
                        std::uint32_t, std::uint32_t, double) override {
        calls.push_back("menu_frame");
    }
    void render_tank_preview(engine::Engine&, render::GuiLayer&, double) override {
        calls.push_back("tank_preview");
    }
};

// The engine's functions capture this object's address, so it has to stay where it was built:
// after a move they would still point at the old one.
struct FrameEngine {
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    engine::SteadyInstant now{};
    // Not owned: it points into engine->layers and is valid as long as that is not replaced.
    RecordingLayers* layers = nullptr;
    std::uint32_t ticks = 0;
    // What the frame asked to sleep. Sleeping does not advance now, so a test adds the time
    // itself.
    std::vector<std::chrono::nanoseconds> sleeps;

    FrameEngine() {
        engine->host = std::make_unique<engine::HostContext>();
        engine->host->console.log.echo = false;
        engine->now = [this] { return now; };
        // Counts instead of ticking, so the host's rules stay still unless a test clears this
        // function.
        engine->tick = [this](engine::Engine&) { ++ticks; };
        engine->sleep = [this](std::chrono::nanoseconds d) { sleeps.push_back(d); };
        auto recording = std::make_unique<RecordingLayers>();
        // Taken before the move below, which leaves the local pointer empty.
        layers = recording.get();
        engine->layers = std::move(recording);
        engine->graphics.emplace();
        engine->graphics->frame = std::make_unique<engine::FrameState>();
        engine->graphics->frame->created = now;
    }
    // Draws on the headless device, with a frame state made for it.
    void use(const HeadlessGpu& gpu) {
        engine->graphics->device = gpu.device;
        engine->graphics->queue = gpu.queue;
        // Replaces the whole frame state: anything set through frame() earlier is lost.
        engine->graphics->frame = engine::new_frame_state(
            gpu.device, gpu.queue, render::gpu::TextureFormat::rgba8unorm, "assets", false);
        // Set again because the new state has to start on the test's clock, which the fps average
        // is measured by.
        engine->graphics->frame->created = now;
    }
    engine::FrameState& frame() { return *engine->graphics->frame; }
    engine::HostContext& host() { return *engine->host; }
};

}  // namespace kr::test
