/*
 * Composes one frame of the windowed game from the back to the front: scene or clear, crosshair,
 * HUD, menu, frame-rate text. draw_frame chooses between the free camera, the menu alone and the
 * game, and asks the engine's FrameLayers for everything that depends on the game. FrameState
 * carries what lasts from one draw to the next: timing sums, copied settings, the fraction of
 * effect time left over, and the GUI painters made on first use. Within the game branch the order
 * matters, since the fields of view, the world description and the game view are built before
 * anything is painted.
 */
#include "engine/window/frame_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "game/saturating.h"
#include "render/gui/toolkit_layer.h"
#include "render/gui/ui_font.h"
#include "shell/setting_keys.h"
#include "shell/setting_text.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

constexpr double kPi = std::numbers::pi;
// How often the four per-frame graphics settings are read again.
constexpr std::uint32_t kSettingsRereadFrames = 15;
// The frames-per-second figure is an average over at least this long.
constexpr double kFpsAverageMs = 500.0;
constexpr std::uint32_t kFpsTextColour = 0xebe1f0f0;
constexpr std::uint32_t kFpsOutlineColour = 0x96000000;
constexpr std::uint32_t kCrosshairBack = 0xc8000000;
constexpr std::uint32_t kCrosshairFront = 0xffffffff;

double seconds_between(SteadyInstant from, SteadyInstant to) {
    return std::chrono::duration<double>(to - from).count();
}

// The values are copied into the frame state so that ordinary frames skip the lookups; a changed
// setting therefore shows up to fifteen draws late.
void read_frame_settings(FrameState& frame, const shell::Vars& vars) {
    frame.show_fps = shell::get_show_fps(vars);
    frame.dynamic_light_strength = shell::get_dynamic_light_strength(vars);
    frame.hud_scale = shell::get_hud_scale(vars);
    frame.dynamic_lights = shell::get_dynamic_lights(vars);
}

// The first call only stores its time, as there is no interval yet. Steady 16 ms frames reach the
// threshold after 32 intervals: 512 ms / 32 gives 16 ms and 62.5 fps, and both sums start again.
// Until then the previous figures stay on show.
void count_frame(FrameState& frame, SteadyInstant now) {
    if (frame.last_draw) {
        frame.frame_ms_sum += seconds_between(*frame.last_draw, now) * 1000.0;
        ++frame.frames_counted;
        if (frame.frame_ms_sum >= kFpsAverageMs) {
            frame.frame_ms = frame.frame_ms_sum / frame.frames_counted;
            frame.fps = 1000.0 / std::max(frame.frame_ms, 0.001);
            frame.frame_ms_sum = 0.0;
            frame.frames_counted = 0;
        }
    }
    frame.last_draw = now;
}

// particle.detail_adjust: 1 when absent or not finite, else at least 0.
float effect_detail(const shell::Vars& vars) {
    const float detail = shell::get_setting_f32(vars, "particle.detail_adjust", 1.0f);
    return std::isfinite(detail) ? std::max(detail, 0.0f) : 1.0f;
}

// Effects slow down with the time scale but never run faster than real time.
float effect_ms(float scaled_dt, float elapsed_ms) {
    // An elapsed time of NaN means no real-time cap. The screenshot's elapsed 0 gives 0 here, so
    // its extra draw does not advance the effects.
    const float ms = std::isnan(elapsed_ms) ? scaled_dt : std::min(scaled_dt, elapsed_ms);
    // The comparison is false for NaN too, so a NaN as well as a negative time ends as 0.
    return ms > 0.0f ? ms : 0.0f;
}

// Searches the whole stack, so the play GUI still counts with dialogs open above it.
bool canvas_shows_play(const std::vector<LegacyDialog>& canvas) {
    return std::any_of(canvas.begin(), canvas.end(),
                       [](const LegacyDialog& d) { return d.kind == LegacyGui::PlayGui; });
}

void set_listener(HostContext& host, const render::CameraPose& camera) {
    if (!host.audio) {
        return;
    }
    // Yaw 0 looks along +y and grows towards +x, z is up: yaw 0 with pitch 0 gives (0, 1, 0), yaw
    // of a quarter turn gives (1, 0, 0).
    const float cp = std::cos(camera.pitch);
    const audio::Vec3 forward{std::sin(camera.yaw) * cp, std::cos(camera.yaw) * cp,
                              std::sin(camera.pitch)};
    host.audio->set_listener({camera.x, camera.y, camera.z}, forward, {0.0f, 0.0f, 1.0f});
}

}  // namespace

std::unique_ptr<FrameState> new_frame_state(const render::gpu::Device& device,
                                            const render::gpu::Queue& queue,
                                            render::gpu::TextureFormat surface_format,
                                            std::string asset_dir, bool free_camera) {
    auto frame = std::make_unique<FrameState>();
    frame->created = std::chrono::steady_clock::now();
    frame->fps_text.text.reserve(32);
    frame->fps_text.size = 10.0f;
    frame->fps_text.bold = true;
    frame->fps_text.colour = kFpsTextColour;
    frame->fps_text.outline_colour = kFpsOutlineColour;
    // A placeholder: layout_fps_text sets the clip to the full target before each draw of the
    // text.
    frame->fps_text.clip = {0, 0, 1, 1};
    frame->asset_dir = std::move(asset_dir);
    frame->gui_pipeline = render::gui_pipeline(device, queue, surface_format);
    frame->surface_format = surface_format;
    frame->free_camera = free_camera;
    return frame;
}

std::string_view legacy_gui_name(LegacyGui gui) {
    // Indexed by the enumerator's value, so the names must keep the order of LegacyGui; a value
    // past the end gives an empty name.
    static constexpr std::array<std::string_view, 12> kNames = {
        "PlayGui",       "EndGameGui",       "MessageHud",  "PlayerListGui",
        "loadPlayerGui", "tankSelectionGui", "soloPlayGui", "soloGameOverGui",
        "loadingGui",    "connErrorGui",     "joinGameGui", "MarqueeGui"};
    const auto index = static_cast<std::size_t>(gui);
    return index < kNames.size() ? kNames[index] : std::string_view{};
}

std::string describe_canvas(const std::vector<LegacyDialog>& canvas) {
    if (canvas.empty()) {
        return "(empty)";
    }
    std::string text = "content ";
    text += legacy_gui_name(canvas.front().kind);
    for (std::size_t i = 1; i < canvas.size(); ++i) {
        text += ", dialog ";
        text += legacy_gui_name(canvas[i].kind);
        text += " (layer " + std::to_string(canvas[i].layer) + ")";
    }
    return text;
}

float hud_ui_scale(float width, float height, float hud_scale) {
    const float by_width = width / 960.0f;
    const float by_height = height / 720.0f;
    // std::min would return a NaN first argument, so a NaN width falls back to the height. At 1920
    // x 1080 the ratios are 2 and 1.5, and a HUD scale of 1 gives 1.5.
    const float fit = std::isnan(by_width) ? by_height : std::min(by_width, by_height);
    return std::clamp(hud_scale, 0.5f, 1.5f) * std::max(fit, 0.5f);
}

render::GuiDrawList crosshair_list(std::uint32_t width, std::uint32_t height) {
    // The unit is a whole number of pixels to keep the edges sharp: 1 below a height of 1800, then
    // 2. At 1920 x 1080 the dark square is 4 pixels wide from (958, 538) and the white one 2
    // pixels wide from (959, 539).
    const std::uint32_t m = std::max(1u, height / 900);
    const std::uint32_t cx = width / 2;
    const std::uint32_t cy = height / 2;
    render::GuiDrawList list;
    list.rects.push_back({cx - 2 * m, cy - 2 * m, 4 * m, 4 * m, kCrosshairBack});
    list.rects.push_back({cx - m, cy - m, 2 * m, 2 * m, kCrosshairFront});
    list.canvas_width = width;
    list.canvas_height = height;
    return list;
}

void layout_fps_text(render::GuiText& text, double fps, double frame_ms, std::uint32_t width,
                     std::uint32_t height, float hud_scale) {
    render::GuiText& item = text;
    // The average is 0 until count_frame has closed its first one.
    if (frame_ms > 0.0) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.0f fps \xc2\xb7 %.1f ms", fps, frame_ms);
        item.text = buffer;
    } else {
        item.text = "-- fps";
    }
    const float w = static_cast<float>(width);
    const float s = hud_ui_scale(w, static_cast<float>(height), hud_scale);
    // Never below 8, which keeps the text readable on small targets; a scale of 1.5 gives 13.05,
    // rounded to 13.
    item.size = std::round(std::max(8.7f * s, 8.0f));
    const float text_width = render::measure_gui_text(item.text, item.size, item.bold);
    // Right-aligned with a margin of 18 units, but starting no further left than 170 units from
    // the edge. At width 1920 and scale 1.5, a text 120 wide starts at 1773; one too long for the
    // space starts at 1665 and runs into the margin.
    item.x = std::round(std::max(w - std::round(18.0f * s) - text_width, w - 170.0f * s));
    // Centres the line in a band 40 units high: at scale 1.5 and size 13 this is 23.5 + 13,
    // rounded to 37.
    item.y = std::round((40.0f * s - item.size) * 0.5f + item.size);
    text.clip = {0, 0, width, height};
}

void draw_fps_overlay(FrameState& frame, const render::DrawTarget& target, float hud_scale) {
    layout_fps_text(frame.fps_text, frame.fps, frame.frame_ms, target.width, target.height,
                    hud_scale);
    render::GuiDrawList list;
    list.texts.push_back(frame.fps_text);
    list.canvas_width = target.width;
    list.canvas_height = target.height;
    render::draw_gui(*frame.gui_pipeline, target, list);
}

void draw_menu_layer(Engine& engine, const render::DrawTarget& target, bool alone) {
    FrameState& frame = *engine.graphics->frame;
    FrameLayers& layers = frame_layers(engine);
    const double seconds = seconds_between(frame.created, engine.now());
    if (!frame.menu_gui) {
        frame.menu_gui =
            render::create_gui_layer(target.device, target.queue, frame.surface_format);
    }
    // The zoom has to fit the target before the menu frame runs, as that frame lays itself out on
    // this layer.
    render::fit_gui_zoom(*frame.menu_gui, target.width, target.height);
    // Without collected input the menu frame gets an empty one for the
    // target's size.
    layers.run_menu_frame(engine, *frame.menu_gui, std::move(frame.pending_gui_input), target.width,
                          target.height, seconds);
    // Collected input serves one menu frame only; a second draw, such as the screenshot's, must
    // not repeat its clicks and keys.
    frame.pending_gui_input.reset();
    // A first paint can be slow, so the link keeper covers it.
    held_by(engine.link_keeper.get(), [&] {
        if (alone) {
            render::paint_menu_gui(*frame.menu_gui, target, "menu");
        } else {
            render::paint_gui(*frame.menu_gui, target, "menu");
        }
    });
    layers.render_tank_preview(engine, *frame.menu_gui, seconds);
}

void draw_hud(Engine& engine, const render::DrawTarget& target, double seconds, float hud_scale) {
    FrameState& frame = *engine.graphics->frame;
    if (!frame.hud_painter) {
        frame.hud_painter =
            render::create_gui_layer(target.device, target.queue, frame.surface_format);
    }
    render::GuiLayer& painter = *frame.hud_painter;
    const float s = hud_ui_scale(static_cast<float>(target.width),
                                 static_cast<float>(target.height), hud_scale);
    if (std::abs(painter.zoom - s) > 0.0001f) {
        painter.zoom = s;
    }
    // The HUD is laid out in GUI units, not pixels: a 1920 x 1080 target at scale 1.5 is 1280 x
    // 720 units. The output stays in the painter, so the paint below must follow.
    frame_layers(engine).run_hud_frame(engine, painter, static_cast<float>(target.width) / s,
                                       static_cast<float>(target.height) / s, seconds);
    held_by(engine.link_keeper.get(), [&] { render::paint_gui(painter, target, "hud"); });
}

void draw_frame(Engine& engine, const render::DrawTarget& target, float elapsed_ms) {
    HostContext& host = *engine.host;
    FrameState& frame = *engine.graphics->frame;
    FrameLayers& layers = frame_layers(engine);
    if (frame.gui_pipeline) {
        frame.gui_pipeline->painted.clear();
    }

    const SteadyInstant now = engine.now();
    count_frame(frame, now);
    // Refilling before the decrement keeps the countdown from passing below zero, and gives one
    // read in every fifteen draws.
    if (frame.reread_countdown == 0) {
        read_frame_settings(frame, host.user.vars);
        frame.reread_countdown = kSettingsRereadFrames;
    }
    --frame.reread_countdown;
    const float t = static_cast<float>(seconds_between(frame.created, now));

    // This view ends the frame here, without HUD, menu or frame-rate text.
    if (frame.free_camera) {
        if (!layers.render_free_view(engine, target, frame.viewer_camera, t)) {
            render::clear_pass(target.device, target.queue, target.view);
        }
        return;
    }

    const MenuShow menu = layers.menu_show(engine);
    if (menu == MenuShow::alone) {
        draw_menu_layer(engine, target, true);
        layers.warm_up_pipelines(engine, target.width, target.height);
    } else {
        const float h_fov = horizontal_fov_degrees(host.console.key_functions.camera_fov,
                                                   layers.tank_camera_fov(engine));
        const float v_fov = vertical_fov_degrees(h_fov, target.width, target.height);
        if (host.world.game) {
            // The aim camera wants half the angle in radians: 60 degrees becomes about 0.524.
            host.world.game->aim_camera.half_vertical_fov =
                static_cast<float>(v_fov * kPi / 180.0 * 0.5);
        }
        const bool aim = layers.read_aim_mode(engine);

        std::optional<render::CameraPose> world = layers.prepare_world(engine);
        if (world) {
            frame.viewer_camera = {world->x, world->y, world->z, world->yaw, world->pitch};
            set_listener(host, *world);
            // The effect system takes whole milliseconds, so the fraction is carried over: 16.7 ms
            // passes 16 and keeps 0.7, and the next 16.7 makes 17.4, passing 17. Without the
            // carry, effects would run slow, and stand still at frames shorter than 1 ms.
            const float ms = effect_ms(frame.scaled_dt, elapsed_ms) + frame.effects_carry;
            const float whole = std::floor(ms);
            frame.effects_carry = ms - whole;
            layers.update_effect_system(engine, game::saturating_trunc_u32(whole),
                                        effect_detail(host.user.vars));
            // The lights take fractional seconds, so they get the time without the carry.
            layers.update_lights(engine, frame.dynamic_lights,
                                 effect_ms(frame.scaled_dt, elapsed_ms) / 1000.0f,
                                 frame.dynamic_light_strength);
            layers.build_flame_sprites(engine);
        }
        const bool game_view = layers.build_game_view(
            engine, target.width, target.height,
            game::saturating_trunc_u64(static_cast<double>(t) * 1000.0), v_fov);

        // The scene shows only under the earlier game's play GUI.
        const bool play = canvas_shows_play(host.legacy.dialogs);
        // Comes after the effect and light updates, so those keep advancing while another GUI
        // hides the scene. Emptying the pose also rules out the scene and the crosshair below.
        if (!play && world) {
            layers.drop_world(engine);
            world.reset();
        }
        const bool drew_scene = world && layers.draw_scene(engine, target, t);
        // Something must clear the target when no scene was drawn, or the HUD and menu would be
        // painted over old contents.
        if (!drew_scene) {
            render::clear_pass(target.device, target.queue, target.view);
        }
        if (play && aim && world) {
            render::draw_gui(*frame.gui_pipeline, target,
                             crosshair_list(target.width, target.height));
        }

        if (game_view) {
            draw_hud(engine, target, static_cast<double>(t), frame.hud_scale);
        }
        // Lowering the flag makes the mark fire once, and only for a frame in which the scene was
        // really drawn.
        if (frame.renderer_ready && drew_scene) {
            frame.renderer_ready = false;
            layers.load_stats_mark(engine, "first game frame drawn");
        }
        if (menu == MenuShow::over_game) {
            draw_menu_layer(engine, target, false);
        }
    }

    // Drawn last so that nothing covers it, the menu included.
    if (frame.show_fps) {
        draw_fps_overlay(frame, target, frame.hud_scale);
    }
}

}  // namespace kr::engine
