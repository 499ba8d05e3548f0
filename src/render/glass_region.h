#pragma once

// The part of the colour target that glass surfaces can cover this frame:
// only that rectangle of the opaque scene is copied for the glass to refract.

#include <cstdint>
#include <optional>

#include "render/frame.h"
#include "render/mat4.h"
#include "render/renderer.h"

namespace kr::render {

// Grows a normalised-device box with the projected corners of bounding
// cubes; `whole` once something reaches behind the camera or cannot be
// bounded.
struct GlassBox {
    float xmin = 3.402823466e38f;
    float xmax = -3.402823466e38f;
    float ymin = 3.402823466e38f;
    float ymax = -3.402823466e38f;
    bool whole = false;
};

// Adds the cube of half-side `radius` around `centre` as seen through
// `view_proj`.
void grow_glass_box(GlassBox& box, const Mat4& view_proj, const std::array<float, 3>& centre,
                    float radius);

// The box as a rectangle of a cw x ch target, padded by 4 pixels and cut to
// the target; none when nothing of it is on screen.
std::optional<ViewportRect> glass_box_rect(const GlassBox& box, std::uint32_t cw, std::uint32_t ch);

// The rectangle of every glass surface of the frame's static draw list and
// dynamic sets; none when no glass is in view.
std::optional<ViewportRect> frame_glass_region(const Renderer& renderer, const Mat4& view_proj,
                                               std::uint32_t cw, std::uint32_t ch);

}  // namespace kr::render
