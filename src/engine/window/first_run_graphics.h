#pragma once

// The graphics settings a player's first start writes, chosen by the adapter
// the window opened: the boot writes the full set before any window exists,
// and only the window knows whether it draws on the CPU.

#include "render/gpu/gpu.h"
#include "render/render_settings.h"
#include "shell/vars.h"

namespace kr::engine {

struct ConsoleLog;
struct ConsolePart;
struct HostContext;
struct UserDataPart;

// Stores `settings` under the keys read_render_settings reads them from:
// the eight "graphics." extras, "shapes.shadow_detail" and
// "video.anisotropy" (the fraction that reads back as its anisotropy).
void write_render_settings(shell::Vars& vars, const render::RenderSettings& settings);

// Once, at the first window of a start without settings.ron, or with one
// that holds no graphics (leave_graphics_to_first_window): on an adapter
// create_gpu ranks as the CPU, the lowest detail level (the one whose
// preset has no shadows) and the cheap settings replace the full set the
// boot wrote and settings.ron is written with them, so that the player's frame is the one a
// software rasteriser can keep up with, the Settings screen shows it and its Apply keeps it.
// Elsewhere the boot's full set stays. Either way a later window of the same start, or a later
// start, keeps what the store holds.
void choose_first_run_graphics(ConsolePart& console, UserDataPart& user,
                               const render::gpu::AdapterInfo& adapter);

// Takes the keys choose_first_run_graphics chooses out of `vars`, so that a
// settings.ron saved from them by a run without a window (the command-line
// import) still leaves the choice to the first window.
void leave_graphics_to_first_window(shell::Vars& vars);

}  // namespace kr::engine
