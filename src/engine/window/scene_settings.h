#pragma once

// The graphics settings as the user's variables give them, and what a change
// of them costs the renderer.

#include <cstdint>

#include "render/render_settings.h"
#include "shell/vars.h"

namespace kr::engine {

struct Engine;

// What a first run starts with on the engine's adapter.
render::RenderSettings first_run_render_settings(const Engine& engine);

// The six detail fields from the "shapes.", "opengl." and "terrain." keys;
// an absent (empty) key takes the first-run value.
void read_detail_settings(const shell::Vars& vars, const render::RenderSettings& first_run,
                          render::RenderSettings& out);
// The eight graphics extras from the "graphics." keys, through the store's
// typed reads (so "graphics.hdr true" is on); an absent key takes the
// first-run value.
render::GraphicsExtras read_effect_settings(const shell::Vars& vars,
                                            const render::GraphicsExtras& first_run);
// All sixteen. `first_run` is what a first run starts with on this adapter
// (render::default_render_settings): the cheap set on a software rasteriser.
render::RenderSettings read_render_settings(const shell::Vars& vars,
                                            const render::RenderSettings& first_run);

enum class SettingsChange : std::uint8_t { none, in_place, rebuild };

// A rebuild when the texture filtering, the mip reductions, the terrain
// texture detail or the render key differ; in place when anything else
// does (floats compared exactly).
SettingsChange compare_render_settings(const render::RenderSettings& current,
                                       const render::RenderSettings& wanted);

}  // namespace kr::engine
