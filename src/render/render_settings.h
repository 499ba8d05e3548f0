#pragma once

// The graphics settings a renderer is built with, and the point lights the
// engine hands it each frame.

#include <array>
#include <cstdint>
#include <string>

#include "render/post/graphics_extras.h"

namespace kr::render {

// Copied into the renderer when it is made; the engine applies the ranges.
struct RenderSettings {
    float detail_adjust = 1.0f;           // 0.01..10
    std::uint32_t skip_render_dls = 0;    // 0..8
    float shadow_detail = 1.0f;           // not clamped
    std::uint32_t mip_reduction = 0;      // 0..8
    std::uint32_t sky_mip_reduction = 0;  // 0..8
    std::uint32_t tex_detail = 0;         // 0..8
    float render_scale = 1.0f;            // 0.25..1
    // The engine sets the extras from the graphics settings; on its own a
    // renderer costs no extra pass.
    GraphicsExtras graphics = cheap_graphics_extras();
    std::uint16_t anisotropy = 16;  // 1..16; 0 counts as 1
    bool operator==(const RenderSettings&) const = default;
};

// Shapes cast dynamic shadows only from this shadow detail up. The
// `shadows` extra picks how they are drawn (0 is hard shadows, not none), so
// this is the one switch that turns them off.
inline constexpr float kMinShadowDetail = 0.2f;

// The cheap settings: the cheap extras, a shadow detail below
// kMinShadowDetail, so that no dynamic shadow is drawn either, and no
// anisotropic filtering (an anisotropy of 1).
RenderSettings cheap_render_settings();

// The settings a first run starts with on this adapter: the cheap settings
// on a software rasteriser, the defaults elsewhere with the first-run extras.
RenderSettings default_render_settings(const gpu::AdapterInfo& adapter);

// The first-run settings of this adapter with every graphics extra on
// (all_graphics_extras) and a shadow detail that draws the dynamic shadows
// (the default one where the first-run settings draw none): what a picture
// of everything the renderer can do is drawn with.
RenderSettings all_effects_render_settings(const gpu::AdapterInfo& adapter);

// The post-processing stage exists exactly when one of these extras is on.
inline bool wants_post_stage(const GraphicsExtras& extras) {
    return extras.ssao != 0 || extras.glass_jar || extras.hdr;
}

// The passes and extras a renderer made with `settings` draws, as one line:
// "post stage off, ambient occlusion off, dynamic shadows off, glass off,
// HDR off, bloom 0, normal maps on, anisotropy 1".
std::string describe_render_settings(const RenderSettings& settings);

struct PointLight {
    std::array<float, 3> position{};
    float radius = 0.0f;
    std::array<float, 3> colour{};  // linear RGB
    bool operator==(const PointLight&) const = default;
};

inline constexpr std::size_t kMaxPointLights = 16;

}  // namespace kr::render
