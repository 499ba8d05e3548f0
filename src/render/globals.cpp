/*
 * Derives the camera's matrices and the light, fog and extras values of the uniform from plain
 * settings. The projection and the billboard basis both start from camera_forward, so they agree
 * on where the camera looks. Nothing is kept between calls; write_point_lights alone changes an
 * object of the caller's, and the rest return their values.
 */
#include "render/globals.h"

#include <algorithm>
#include <cmath>

#include "game/angles.h"
#include "platform/step_math.h"

namespace kr::render {
namespace {

using V3 = std::array<float, 3>;

V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
V3 normalize(const V3& v) {
    float len = std::sqrt(dot(v, v));
    return {v[0] / len, v[1] / len, v[2] / len};
}

}  // namespace

std::array<float, 3> camera_forward(const ViewCamera& camera) {
    return {platform::sin(camera.yaw) * platform::cos(camera.pitch),
            platform::cos(camera.yaw) * platform::cos(camera.pitch), platform::sin(camera.pitch)};
}

Mat4 view_projection(const ViewCamera& camera, float aspect, float near, float far, float fov) {
    const V3 f = camera_forward(camera);
    const V3 r = normalize(cross(f, {0.0f, 0.0f, 1.0f}));
    // r and f are perpendicular unit vectors, so their cross product already has length 1.
    const V3 u = cross(r, f);
    const V3& p = camera.position;
    // Rows r, u, -f, stored by columns.
    const Mat4 view{r[0], u[0], -f[0], 0.0f, r[1],       u[1],       -f[1],     0.0f,
                    r[2], u[2], -f[2], 0.0f, -dot(r, p), -dot(u, p), dot(f, p), 1.0f};
    // The clamp keeps the half angle within 0.5 to 89.5 degrees, so the sine divided by below
    // stays above 0; 90 degrees gives g = 1.
    const float fovy = std::clamp(fov, 1.0f, 179.0f) * game::kDegToRad;
    const float g = platform::cos(fovy / 2.0f) / platform::sin(fovy / 2.0f);
    const float n = std::max(near, 0.001f);
    const float F = far;
    // Clip w becomes the distance ahead of the camera, which is why grow_glass_box can test it for
    // points behind. With n = 1 and F = 5 both depth terms are -1.25: distance 1 gives depth 0,
    // and distance 5 gives 5 / 5 = 1.
    const Mat4 projection{g / aspect,  0.0f,  0.0f, 0.0f, 0.0f,
                          g,           0.0f,  0.0f, 0.0f, 0.0f,
                          F / (n - F), -1.0f, 0.0f, 0.0f, n * F / (n - F),
                          0.0f};
    return multiply(projection, view);
}

CameraBasis camera_basis(const ViewCamera& camera) {
    const V3 f = camera_forward(camera);
    const V3 c = cross(f, {0.0f, 0.0f, 1.0f});
    const float inv = 1.0f / std::sqrt(dot(c, c));
    // A vertical look makes the cross product zero and inv infinite, which the test turns into the
    // fixed right vector.
    V3 right = (std::isfinite(inv) && inv > 0.0f) ? V3{c[0] * inv, c[1] * inv, c[2] * inv}
                                                  : V3{1.0f, 0.0f, 0.0f};
    V3 up = normalize(cross(right, f));
    return {{right[0], right[1], right[2], 0.0f},
            {up[0], up[1], up[2], 0.0f},
            {f[0], f[1], f[2], 0.0f}};
}

void write_point_lights(Globals& globals, std::span<const PointLight> lights) {
    const std::size_t n = std::min(lights.size(), kMaxPointLights);
    // Clearing first removes lights left from an earlier write. Light k then fills entries 2k and
    // 2k + 1, and lights beyond kMaxPointLights are dropped.
    globals.lights = {};
    for (std::size_t k = 0; k < n; ++k) {
        const PointLight& l = lights[k];
        globals.lights[2 * k] = {l.position[0], l.position[1], l.position[2],
                                 std::max(l.radius, 0.1f)};
        globals.lights[2 * k + 1] = {l.colour[0], l.colour[1], l.colour[2], 0.0f};
    }
    // Only x is written; the other three components of light_info belong to the caller.
    globals.light_info[0] = static_cast<float>(n);
}

Vec4 linear_fog_color(const Vec4& fog_color) {
    Vec4 out{0.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        out[i] = platform::pow(std::clamp(fog_color[i], 0.0f, 1.0f), 2.2f);
    }
    return out;
}

float scene_far(float visible_distance) {
    // A distance of 50 counts as 100 and gives 120; 1000 gives 1200.
    return std::max(visible_distance, 100.0f) * 1.2f;
}

Vec4 globals_extras(const GraphicsExtras& extras, bool post_stage) {
    // Normal strength works without a post stage; the other three fall back to neutral values when
    // there is none.
    return {extras.normal_maps ? std::clamp(extras.normal_strength, 0.0f, 2.0f) : 0.0f,
            extras.glass_jar && post_stage ? 1.0f : 0.0f, extras.hdr && post_stage ? 1.8f : 1.0f,
            extras.hdr && post_stage ? 1.0f : 0.0f};
}

}  // namespace kr::render
