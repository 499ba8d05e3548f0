#pragma once

// The windowed game's handling of its window's events: what the menu GUI
// gets, what the game gets (keys, buttons, wheel, mouse motion, focus), the
// surface's size, closing, and the work of each redraw (the frame step, the
// display mode, the mouse capture, the title, the free camera, drawing,
// the screenshot, presenting and pacing).

#include "engine/window/engine.h"
#include "engine/window/window_system.h"

namespace kr::engine {

// One event of the game's window. Dropped while the engine has no graphics.
void on_window_event(Engine& engine, WindowSystem& loop, const WindowEvent& event);

// Raw mouse motion: the viewer's look while its right button is held, then
// the game's mouse axes while the mouse is locked.
void on_mouse_motion(Engine& engine, const MouseMotionEvent& motion);

// The mission viewer's camera for one frame: keys held move and turn it (a
// long frame counts as 0.1 s), and the sound listener follows it.
void move_free_camera(Engine& engine, float elapsed_ms);

// The window title: the video title, the loaded mission's name and, with
// --debug, the dialog stack; set only when it changed.
void update_window_title(Engine& engine);

// A pending display mode: the present mode for the vertical-sync setting,
// then full screen or the window size.
void apply_display_mode(Engine& engine);

}  // namespace kr::engine
