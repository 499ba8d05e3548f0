#pragma once

// The uniform every scene pipeline reads at group 0, binding 0: the camera,
// the scene's light and fog, the frame's clock and the point lights. The
// record is laid out byte for byte as the shader's std140 block, so a frame
// writes it to the "globals" buffer as it is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "render/mat4.h"
#include "render/render_settings.h"

namespace kr::render {

using Vec4 = std::array<float, 4>;

struct Globals {
    Mat4 view_proj{};  // projection x view
    Vec4 camera{};     // (position, 1)
    Vec4 sun_dir{};    // towards the sun, w 0
    Vec4 sun_color{};
    Vec4 ambient{};
    Vec4 fog_color{};  // linear, alpha 1
    Vec4 params{};     // x fog start, y visible distance, z squares per side, w 32 m a tile
    Vec4 time{};       // x seconds, y 30 ticks a second, z casters, w max(near, 0.001)
    Vec4 terrain{};    // x grid origin, y metres a square, z squares per side, w macro map
    std::array<Vec4, 3> fog_volumes{};  // (visible distance, min height, max height, 0)
    Vec4 cam_right{};
    Vec4 cam_up{};
    Vec4 cam_forward{};
    Vec4 extras{};                  // x normal strength, y glass, z emissive boost, w sun glow
    Vec4 light_info{};              // x point lights, y atlas tile, z shadow quality, w far
    std::array<Vec4, 32> lights{};  // per light: (position, radius), (colour, 0)
};
static_assert(sizeof(Globals) == 832);
static_assert(offsetof(Globals, params) == 144);
static_assert(offsetof(Globals, fog_volumes) == 192);
static_assert(offsetof(Globals, extras) == 288);
static_assert(offsetof(Globals, lights) == 320);

inline std::span<const std::uint8_t> globals_bytes(const Globals& globals) {
    return {reinterpret_cast<const std::uint8_t*>(&globals), sizeof(Globals)};
}

// Where a view looks from. Yaw 0 looks along +y and turns towards +x;
// positive pitch looks up; world z is up.
struct ViewCamera {
    std::array<float, 3> position{};
    float yaw = 0.0f;
    float pitch = 0.0f;
};

// (sin yaw cos pitch, cos yaw cos pitch, sin pitch).
std::array<float, 3> camera_forward(const ViewCamera& camera);

// Right-handed, depth 0 at `near` and 1 at `far`; `fov` is the vertical
// field of view in degrees, clamped to 1..179; near counts as at least 0.001.
Mat4 view_projection(const ViewCamera& camera, float aspect, float near, float far, float fov);

struct CameraBasis {
    Vec4 right{};
    Vec4 up{};
    Vec4 forward{};
};

// The basis billboards and sprites face: right is (1, 0, 0) when the camera
// looks straight up or down.
CameraBasis camera_basis(const ViewCamera& camera);

// The lights' part of the uniform: count in light_info.x, each radius at
// least 0.1, entries past the count zero.
void write_point_lights(Globals& globals, std::span<const PointLight> lights);

// The fog colour as the shader mixes it: each channel clamped to 0..1 and
// raised to 2.2, alpha 1.
Vec4 linear_fog_color(const Vec4& fog_color);

// The far plane of a scene: max(visible distance, 100) x 1.2.
float scene_far(float visible_distance);

// The `extras` of a renderer's settings, given whether it has a post stage.
Vec4 globals_extras(const GraphicsExtras& extras, bool post_stage);

}  // namespace kr::render
