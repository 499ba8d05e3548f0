#include "engine/world/treads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>

#include "support/tank_shapes.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

// 0.5 × (1 / rate_L) × (1 / rate_R) × every wheel's circumference, in the
// rig's order and float arithmetic.
float wrap_of(float left_rate, float right_rate, const std::array<float, 8>& radii) {
    float wrap = 0.5f * (1.0f / left_rate) * (1.0f / right_rate);
    for (const float r : radii) {
        wrap *= r * 6.2831855f;
    }
    return wrap;
}

TEST(TreadRig, MeasuresTheTreadsWheelsAndSidesOfTheShape) {
    const TreadRig rig = measure_tread_rig(test::tank_shape());
    EXPECT_EQ(rig.left_tread, 1.0f);
    EXPECT_EQ(rig.right_tread, 0.5f);
    EXPECT_FLOAT_EQ(rig.left_rate, 0.5f);    // the last of two ground frames, y 2
    EXPECT_FLOAT_EQ(rig.right_rate, 0.25f);  // its one ground frame, y 4
    // Inner: centre 0.5 above the bottom. Outer: half height 0.3 plus the
    // inner wheels' mean rise above their half height, 0.5 − 0.4.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(rig.wheel_radius[i], 0.5f);
        EXPECT_NEAR(rig.wheel_radius[4 + i], 0.4f, 1e-6f);
    }
    EXPECT_EQ(rig.left_x, -1.5f);
    EXPECT_EQ(rig.right_x, 1.5f);
    EXPECT_FLOAT_EQ(rig.wrap_distance, wrap_of(0.5f, 0.25f, rig.wheel_radius));
}

TEST(TreadRig, MissingPartsFallBackToRateOneNoDurationAndRadiusZero) {
    struct Case {
        const char* what;
        std::function<void(assets::Shape&)> change;
        std::function<void(const TreadRig&)> check;
    };
    const auto rename_node = [](std::string_view from, const char* to) {
        return [=](assets::Shape& s) {
            for (assets::ShapeNode& n : s.nodes) {
                if (n.name == from) {
                    n.name = to;
                }
            }
        };
    };
    const Case kCases[] = {
        {"no LTread", [](assets::Shape& s) { s.sequences[0].name = "other"; },
         [](const TreadRig& r) {
             EXPECT_FALSE(r.left_tread);
             EXPECT_EQ(r.left_rate, 1.0f);
             EXPECT_EQ(r.right_tread, 0.5f);
         }},
        {"names in another letter case", [](assets::Shape& s) { s.sequences[1].name = "rtREAD"; },
         [](const TreadRig& r) {
             EXPECT_EQ(r.right_tread, 0.5f);
             EXPECT_FLOAT_EQ(r.right_rate, 0.25f);
         }},
        {"last ground translation with y 0",
         [](assets::Shape& s) { s.ground_translations[1].y = 0.0f; },
         [](const TreadRig& r) { EXPECT_EQ(r.left_rate, 1.0f); }},
        {"no ground frames", [](assets::Shape& s) { s.sequences[0].spare_values[2] = 0; },
         [](const TreadRig& r) { EXPECT_EQ(r.left_rate, 1.0f); }},
        {"ground frame past the list", [](assets::Shape& s) { s.sequences[1].spare_values[1] = 7; },
         [](const TreadRig& r) { EXPECT_EQ(r.right_rate, 1.0f); }},
        {"no inner_RF", rename_node("inner_RF", "gone"),
         [](const TreadRig& r) {
             EXPECT_EQ(r.wheel_radius[0], 0.0f);
             // That wheel adds no rise: 0.3 + 3 × 0.1 × 0.25.
             EXPECT_NEAR(r.wheel_radius[4], 0.375f, 1e-6f);
             EXPECT_EQ(r.wrap_distance, 0.0f);
         }},
        {"no outer_LF", rename_node("outer_LF", "gone"),
         [](const TreadRig& r) { EXPECT_NEAR(r.wheel_radius[7], 0.1f, 1e-6f); }},
        {"wheel object on the first child of the node",
         [](assets::Shape& s) {
             // inner_RR keeps its place; its object moves to a new child.
             s.nodes.push_back({"hub", test::kTankFirstMeasureNode + 1, {}, {0, 0, 0}});
             s.objects[3].node = static_cast<std::uint32_t>(s.nodes.size() - 1);
         },
         [](const TreadRig& r) {
             EXPECT_FLOAT_EQ(r.wheel_radius[1], 0.5f);
             EXPECT_NEAR(r.wheel_radius[4], 0.4f, 1e-6f);
         }},
        {"wheel object whose mesh is out of range",
         [](assets::Shape& s) { s.objects[2].first_mesh = 99; },
         [](const TreadRig& r) {
             // inner_RF's half height reads 0: a rise of 0.5 for that wheel.
             EXPECT_NEAR(r.wheel_radius[4], 0.3f + (0.5f + 3 * 0.1f) * 0.25f, 1e-6f);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        assets::Shape shape = test::tank_shape();
        c.change(shape);
        c.check(measure_tread_rig(shape));
    }
}

TEST(TreadState, EachSideRollsByItsContactPointsMoveAlongTheForwardAxis) {
    TreadRig rig;
    rig.left_x = -1.5f;
    rig.right_x = 1.5f;
    const TankPose start{{10, 20, 0}, game::kIdentityRotation};
    const float a = 10.0f * std::numbers::pi_v<float> / 180.0f;
    struct Case {
        const char* what;
        bool dead;
        TankPose now;
        float left, right;  // the advances
    };
    const Case kCases[] = {
        // Forward by D: the previous contact point lies D behind the current.
        {"straight 0.64", false, {{10, 20.64f, 0}, game::kIdentityRotation}, -0.64f, -0.64f},
        {"backward 0.32", false, {{10, 19.68f, 0}, game::kIdentityRotation}, 0.32f, 0.32f},
        // On the spot to the left by a: the left side runs back by 1.5 sin a.
        {"turn on the spot",
         false,
         {{10, 20, 0}, test::yaw_rotation(10.0f)},
         1.5f * std::sin(a),
         -1.5f * std::sin(a)},
        {"dead at the step's start", true, {{10, 25, 0}, game::kIdentityRotation}, 0.0f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TreadState state{7, rig, 3.0, -2.0, 0.5f, 0.5f};
        advance_tread_state(state, c.dead, start, c.now);
        EXPECT_NEAR(state.scroll_left, 3.0 + c.left, 1e-5);
        EXPECT_NEAR(state.scroll_right, -2.0 + c.right, 1e-5);
        EXPECT_NEAR(state.delta_left, -c.left, 1e-5f);
        EXPECT_NEAR(state.delta_right, -c.right, 1e-5f);
        if (c.dead) {
            EXPECT_EQ(state.scroll_left, 3.0);
            EXPECT_EQ(state.delta_left, 0.0f);
            EXPECT_EQ(state.delta_right, 0.0f);
        }
    }
}

TEST(TreadState, TheRolledDistanceBetweenStepsRunsFromThePreviousScrollToTheLast) {
    struct Case {
        float alpha;
        double want;
    };
    // Scroll 2 after a step of delta 0.5 (the previous scroll was 2.5).
    const Case kCases[] = {{0.0f, 2.5}, {0.5f, 2.25}, {1.0f, 2.0}, {-1.0f, 2.5}, {3.0f, 2.0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.alpha);
        EXPECT_DOUBLE_EQ(rolled_distance(2.0, 0.5f, c.alpha), c.want);
    }
    EXPECT_FLOAT_EQ(tread_phase(0.0, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(tread_phase(0.5, 0.5f), 0.75f);   // 1 − 0.25
    EXPECT_FLOAT_EQ(tread_phase(-0.5, 0.5f), 0.25f);  // 1.25
    EXPECT_FLOAT_EQ(wheel_angle(1.0, 0.5f), 2.0f);
    EXPECT_EQ(wheel_angle(1.0, 0.0f), 0.0f);  // no measured wheel: it stays
}

// Drives straight ahead by `step` per step for `steps` steps.
TreadState drive(const TreadRig& rig, float step, std::size_t steps) {
    TreadState state{1, rig};
    const TankPose start{{0, 0, 0}, game::kIdentityRotation};
    const TankPose now{{0, step, 0}, game::kIdentityRotation};
    for (std::size_t i = 0; i < steps; ++i) {
        advance_tread_state(state, false, start, now);
    }
    return state;
}

TEST(TreadState, AWrapOfTheRolledDistanceNeverMovesADrawnTreadFrameOrWheel) {
    // Wheels of radius 0.1 make a wrap distance of 4 × (0.2π)^8, about 0.1:
    // a drive of 0.61 per step passes it at every step.
    TreadRig rig;
    rig.left_rate = 0.5f;
    rig.right_rate = 0.25f;
    rig.wheel_radius.fill(0.1f);
    rig.wrap_distance = wrap_of(rig.left_rate, rig.right_rate, rig.wheel_radius);
    rig.left_x = -1.5f;
    rig.right_x = 1.5f;
    ASSERT_GT(rig.wrap_distance, 0.05f);
    ASSERT_LT(rig.wrap_distance, 0.2f);

    const TreadState state = drive(rig, 0.61f, 50);
    // What the treads and wheels show is that of the whole distance driven;
    // a scroll brought back by the wrap distance would shift the tread by
    // rate × wrap (not a whole cycle) and each wheel by wrap / radius (not a
    // whole turn).
    const double driven = -0.61 * 50;
    const double drawn = rolled_distance(state.scroll_left, state.delta_left, 1.0f);
    EXPECT_NEAR(tread_phase(drawn, rig.left_rate), tread_phase(driven, rig.left_rate), 1e-5f);
    EXPECT_NEAR(wheel_angle(drawn, 0.1f), wheel_angle(driven, 0.1f), 1e-4f);
    const double wrapped = driven + rig.wrap_distance;
    EXPECT_GT(std::abs(tread_phase(wrapped, rig.left_rate) - tread_phase(driven, rig.left_rate)),
              0.01f);
}

TEST(TreadState, AnHourOfDrivingKeepsMillimetreResolution) {
    // 20 m/s for an hour is 72 km in 112500 steps; with no measured wheel
    // there is no wrap distance at all.
    TreadRig rig = measure_tread_rig([] {
        assets::Shape s = test::tank_shape();
        s.nodes[test::kTankFirstMeasureNode].name = "gone";
        return s;
    }());
    ASSERT_EQ(rig.wrap_distance, 0.0f);
    TreadState state = drive(rig, 0.64f, 112500);
    EXPECT_NEAR(state.scroll_left, -72000.0, 0.05);

    // One more millimetre shows in the tread and in every wheel.
    const double before = rolled_distance(state.scroll_left, state.delta_left, 1.0f);
    advance_tread_state(state, false, {{0, 0, 0}, game::kIdentityRotation},
                        {{0, 0.001f, 0}, game::kIdentityRotation});
    const double after = rolled_distance(state.scroll_left, state.delta_left, 1.0f);
    EXPECT_NEAR(before - after, 0.001, 1e-6);
    EXPECT_NEAR(tread_phase(after, rig.left_rate) - tread_phase(before, rig.left_rate),
                0.001 * rig.left_rate, 1e-5);
    EXPECT_NEAR(wheel_angle(before, 0.5f) - wheel_angle(after, 0.5f), 0.002, 1e-5);
}

}  // namespace
}  // namespace kr::engine
