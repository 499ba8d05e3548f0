#pragma once

// The optional graphics extras of the renderer settings: what the post
// stage, the shape shading and the dynamic shadows are built with. Each can
// be switched off, and a software rasteriser starts with the cheap set.

#include <cstdint>

#include "render/gpu/gpu.h"

namespace kr::render {

// Clamped to the ranges below when the settings are read; the defaults are
// the first-run values of the graphics settings.
struct GraphicsExtras {
    float bloom = 0.7f;            // 0..1, bloom strength
    float normal_strength = 0.2f;  // 0..2
    float ao_strength = 0.5f;      // 0..2
    std::uint8_t ssao = 1;         // 0 off, 1 normal, 2 high
    std::uint8_t shadows = 1;      // dynamic-shadow quality, 0..2
    bool glass_jar = true;         // glass refraction
    bool hdr = true;               // bloom and tone mapping
    bool normal_maps = true;
    bool operator==(const GraphicsExtras&) const = default;
};

// Every extra that costs a pass or a target switched off: no ambient
// occlusion, hard shadows in the smallest atlas (the extra has no "none";
// cheap_render_settings switches shadows off by their detail), no glass
// copy, no HDR (so neither bloom nor tone mapping) and bloom strength 0.
// Without SSAO, glass and HDR the scene is drawn straight into the output,
// with no post stage at all. Normal maps and the strengths cost no pass and
// are kept.
GraphicsExtras cheap_graphics_extras();

// Every extra on at its highest level (SSAO and shadows 2), with the
// first-run strengths: what a picture of everything the renderer can do
// is drawn with.
GraphicsExtras all_graphics_extras();

// Whether the adapter rasterises on the CPU: create_gpu's ranking of its GL
// renderer string (adapter_type_from_renderer).
bool is_software_renderer(const gpu::AdapterInfo& adapter);

}  // namespace kr::render
