#include "render/globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/frame.h"
#include "render/renderer.h"

namespace kr::render {
namespace {

// Clip-space position of a world point.
std::array<float, 4> clip_of(const Mat4& m, std::array<float, 3> p) {
    std::array<float, 4> out{};
    for (int r = 0; r < 4; ++r) {
        out[static_cast<std::size_t>(r)] =
            m[static_cast<std::size_t>(r)] * p[0] + m[static_cast<std::size_t>(4 + r)] * p[1] +
            m[static_cast<std::size_t>(8 + r)] * p[2] + m[static_cast<std::size_t>(12 + r)];
    }
    return out;
}

TEST(ViewProjection, PutsTheNearPlaneAtDepth0AndTheFarPlaneAt1) {
    // From (10, 20, 5) heading a quarter turn (along +x), level.
    const ViewCamera camera{{10.0f, 20.0f, 5.0f}, 1.5707964f, 0.0f};
    const Mat4 m = view_projection(camera, 2.0f, 0.5f, 600.0f, 60.0f);
    struct Case {
        float ahead;
        float depth;
    };
    for (const Case& c : {Case{0.5f, 0.0f}, Case{600.0f, 1.0f}}) {
        SCOPED_TRACE(c.ahead);
        const auto clip = clip_of(m, {10.0f + c.ahead, 20.0f, 5.0f});
        EXPECT_NEAR(clip[0] / clip[3], 0.0f, 1e-5f);
        EXPECT_NEAR(clip[1] / clip[3], 0.0f, 1e-5f);
        EXPECT_NEAR(clip[2] / clip[3], c.depth, 1e-4f);
        EXPECT_NEAR(clip[3], c.ahead, 1e-3f);
    }
    // A point up and to the right, on the edge of the 60-degree view at
    // distance 10: tan 30 x 10 = 5.7735 up, twice that to the right (aspect 2).
    const auto clip = clip_of(m, {20.0f, 20.0f - 11.547005f, 5.0f + 5.7735027f});
    EXPECT_NEAR(clip[0] / clip[3], 1.0f, 1e-4f);
    EXPECT_NEAR(clip[1] / clip[3], 1.0f, 1e-4f);
}

// A camera at the origin looking along +y with a 60-degree field on a
// square view: at 10 m ahead the view's side edges are 10 tan 30 = 5.77 m
// from its centre line, and a side plane leans 30 degrees from the forward
// axis, so a centre at x = 8 is (8 - 5.77) cos 30 = 1.93 m beyond it.
TEST(SphereOutsideView, OnlyWhollyBeyondASidePlaneOrBehindTheEye) {
    const Mat4 vp = view_projection(ViewCamera{}, 1.0f, 0.1f, 1000.0f, 60.0f);
    struct Case {
        assets::Point3 centre;
        float radius;
        bool outside;
    };
    const Case kCases[] = {
        {{0, 10, 0}, 1, false},    {{8, 10, 0}, 1.8f, true},
        {{8, 10, 0}, 2.1f, false},  // reaches past the right edge into the view
        {{0, 10, -8}, 1.8f, true},  // below the bottom edge
        {{0, 10, 8}, 2.1f, false}, {{0, -10, 0}, 1, true},  // behind the eye
        {{0, -0.5f, 0}, 1, false},                          // around the eye
        {{0, 5000, 0}, 1, false},  // past the far plane: the sides alone decide
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << ", " << c.centre.y << ", " << c.centre.z
                                        << " radius " << c.radius);
        EXPECT_EQ(sphere_outside_view(vp, c.centre, c.radius), c.outside);
    }
}

TEST(CameraBasis, LookingStraightUpKeepsAUnitRightVector) {
    // cos(pi / 2) in f32 is -4.4e-8, not 0: the right vector is still finite.
    for (float pitch : {1.5707964f, -1.5707964f}) {
        SCOPED_TRACE(pitch);
        const CameraBasis up = camera_basis({{}, 0.3f, pitch});
        const float len = std::sqrt(up.right[0] * up.right[0] + up.right[1] * up.right[1] +
                                    up.right[2] * up.right[2]);
        EXPECT_NEAR(len, 1.0f, 1e-5f);
        EXPECT_NEAR(up.up[0] * up.up[0] + up.up[1] * up.up[1] + up.up[2] * up.up[2], 1.0f, 1e-4f);
    }
    const CameraBasis level = camera_basis({{}, 0.0f, 0.0f});
    EXPECT_NEAR(level.right[0], 1.0f, 1e-6f);
    EXPECT_NEAR(level.up[2], 1.0f, 1e-6f);
    EXPECT_NEAR(level.forward[1], 1.0f, 1e-6f);
}

TEST(GlobalsValues, PointLightsFarPlaneFogAndExtras) {
    Globals g;
    std::vector<PointLight> lights(20, PointLight{{1, 2, 3}, 0.05f, {0.5f, 0.25f, 1.0f}});
    write_point_lights(g, lights);
    EXPECT_EQ(g.light_info[0], 16.0f);
    // A radius below 0.1 is written as 0.1.
    EXPECT_EQ(g.lights[0], (Vec4{1, 2, 3, 0.1f}));
    EXPECT_EQ(g.lights[31], (Vec4{0.5f, 0.25f, 1.0f, 0.0f}));
    write_point_lights(g, {});
    EXPECT_EQ(g.light_info[0], 0.0f);
    EXPECT_EQ(g.lights[0], (Vec4{}));

    EXPECT_FLOAT_EQ(scene_far(50.0f), 120.0f);
    EXPECT_FLOAT_EQ(scene_far(500.0f), 600.0f);

    const Vec4 fog = linear_fog_color({2.0f, -1.0f, 0.5f, 0.3f});
    EXPECT_EQ(fog[0], 1.0f);
    EXPECT_EQ(fog[1], 0.0f);
    EXPECT_NEAR(fog[2], std::pow(0.5f, 2.2f), 1e-6f);
    EXPECT_EQ(fog[3], 1.0f);

    GraphicsExtras extras = cheap_graphics_extras();
    extras.normal_maps = false;
    extras.normal_strength = 3.0f;
    EXPECT_EQ(globals_extras(extras, false), (Vec4{0.0f, 0.0f, 1.0f, 0.0f}));
    extras.normal_maps = true;
    extras.glass_jar = true;
    extras.hdr = true;
    EXPECT_EQ(globals_extras(extras, false), (Vec4{2.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(globals_extras(extras, true), (Vec4{2.0f, 1.0f, 1.8f, 1.0f}));
}

TEST(RendererSettings, RenderScaleAndPointLightListAreLimited) {
    Renderer r;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float given;
        float stored;
    };
    for (const Case& c : {Case{std::nanf(""), 1.0f}, Case{inf, 1.0f}, Case{-inf, 1.0f},
                          Case{0.1f, 0.25f}, Case{2.0f, 1.0f}, Case{0.5f, 0.5f}}) {
        SCOPED_TRACE(c.given);
        set_render_scale(r, c.given);
        EXPECT_EQ(r.settings.render_scale, c.stored);
    }
    std::vector<PointLight> lights(20);
    for (std::size_t i = 0; i < lights.size(); ++i) {
        lights[i].radius = static_cast<float>(i);
    }
    set_point_lights(r, lights);
    ASSERT_EQ(r.point_lights.size(), 16u);
    EXPECT_EQ(r.point_lights[15].radius, 15.0f);
    set_point_lights(r, {});
    EXPECT_TRUE(r.point_lights.empty());
}

TEST(FrameSizes, ViewportIsClippedAndTheScaledSizeRounded) {
    struct Case {
        std::optional<ViewportRect> viewport;
        std::uint32_t w, h;
        std::optional<ViewportRect> clipped;
    };
    const Case kCases[] = {
        {std::nullopt, 640, 480, ViewportRect{0, 0, 640, 480}},
        {ViewportRect{600, 10, 100, 1000}, 640, 480, ViewportRect{600, 10, 40, 470}},
        {ViewportRect{640, 0, 10, 10}, 640, 480, std::nullopt},
        {ViewportRect{0, 480, 10, 10}, 640, 480, std::nullopt},
        {std::nullopt, 0, 480, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(clamp_viewport(c.viewport, c.w, c.h), c.clipped);
    }
    EXPECT_FALSE(render_scale_in_force(1.0f));
    EXPECT_FALSE(render_scale_in_force(0.999f));
    EXPECT_TRUE(render_scale_in_force(0.998f));
    EXPECT_EQ(scaled_size(1001, 3, 0.5f), (std::array<std::uint32_t, 2>{501, 2}));
    EXPECT_EQ(scaled_size(1, 1, 0.25f), (std::array<std::uint32_t, 2>{1, 1}));
}

}  // namespace
}  // namespace kr::render
