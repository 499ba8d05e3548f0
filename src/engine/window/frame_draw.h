#pragma once

// One new frame of the windowed game: what it shows (the free camera's
// scene, the menu alone, or the game with its HUD and the menu over it), and
// its layers in their fixed order: the 3D scene with the crosshair, the HUD,
// the menu, the frames-per-second text. What the frame draws of the game
// comes through the engine's FrameLayers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/legacy_gui.h"
#include "engine/scene/game_view.h"
#include "engine/window/engine.h"
#include "engine/window/frame_state.h"
#include "render/gpu/gpu.h"
#include "render/gui/gui_draw.h"

namespace kr::engine {

std::unique_ptr<FrameState> new_frame_state(const render::gpu::Device& device,
                                            const render::gpu::Queue& queue,
                                            render::gpu::TextureFormat surface_format,
                                            std::string asset_dir, bool free_camera);

// Draws the frame into the target; the screenshot draws a second time into
// an off-screen target with elapsed 0.
void draw_frame(Engine& engine, const render::DrawTarget& target, float elapsed_ms);

// Runs the menu frame and paints it over the target ("menu"); `alone`: the
// menu is all the frame shows, and the target is cleared under it (what did
// not change since the frame before is painted from that frame's).
void draw_menu_layer(Engine& engine, const render::DrawTarget& target, bool alone);

// The HUD over the target ("hud"), zoomed by hud_ui_scale; the painter is
// made on first use.
void draw_hud(Engine& engine, const render::DrawTarget& target, double seconds, float hud_scale);

// "{fps} fps · {ms} ms", or "-- fps" before the first average, at the top
// right of the target.
void draw_fps_overlay(FrameState& frame, const render::DrawTarget& target, float hud_scale);

// clamp(hud scale, 0.5, 1.5) x max(min(width / 960, height / 720), 0.5).
float hud_ui_scale(float width, float height, float hud_scale);

// "(empty)", or "content {}" then ", dialog {} (layer {})" for each dialog.
std::string describe_canvas(const std::vector<LegacyDialog>& canvas);

// ---- The pieces, as pure functions ----

std::string_view legacy_gui_name(LegacyGui gui);

// The FPS text and its place, size and clip on a target of that size.
void layout_fps_text(render::GuiText& text, double fps, double frame_ms, std::uint32_t width,
                     std::uint32_t height, float hud_scale);

// The fields of view (horizontal_fov_degrees, vertical_fov_degrees) are the
// game view's (engine/scene/game_view.h).

// The mouse-aim crosshair: a dark square with a white one inside, centred.
render::GuiDrawList crosshair_list(std::uint32_t width, std::uint32_t height);

}  // namespace kr::engine
