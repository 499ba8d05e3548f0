#include "game/muzzle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "game/aim.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

// A mortar: aim -1 lobs 120 m at 20°, aim +1 lobs 20 m at 60°.
ProjectileParams mortar() {
    ProjectileParams weapon;
    weapon.name = "Mortar";
    weapon.launch_pitch_min = 20.0f;
    weapon.launch_pitch_max = 60.0f;
    weapon.launch_range_min = 20.0f;
    weapon.launch_range_max = 120.0f;
    return weapon;
}

Tank tank_with(std::shared_ptr<TankParams> params, const Vec3& position = {}) {
    Tank tank;
    tank.params = std::move(params);
    tank.position = position;
    return tank;
}

Vec3 translation_of(const Mat4& m) {
    return {m[3][0], m[3][1], m[3][2]};
}

// The aim value as the solver finds it at a fixed yaw: once from the tank's
// own pitch, then again from the first answer, with the target lifted by
// `lift` (half the sprite scale unless given).
float aim_at_yaw(const Tank& tank, const ProjectileParams& weapon, float yaw, const Vec3& target,
                 std::optional<float> lift = std::nullopt) {
    const float z = target.z + lift.value_or(0.5f * weapon.sprite_scale);
    const auto solve = [&](float pitch) {
        const Vec3 m = translation_of(tank_muzzle_matrix_at(tank, yaw, pitch));
        const float dx = target.x - m.x;
        const float dy = target.y - m.y;
        return solve_launch_aim(weapon, std::sqrt(dx * dx + dy * dy), z - m.z, 1.0f);
    };
    return solve(solve(tank.gun_pitch));
}

// The horizontal angle from the barrel to the target seen from the muzzle.
float barrel_miss(const Tank& tank, float yaw, float aim, const Vec3& target) {
    const Mat4 m = tank_muzzle_matrix_at(tank, yaw, aim);
    const float barrel = std::atan2(m[1][1], m[1][0]);
    const float to_target = std::atan2(target.y - m[3][1], target.x - m[3][0]);
    return std::fabs(std::remainder(to_target - barrel, 6.2831853f));
}

TEST(Muzzle, TankAtOriginUnturnedIsTheShapesMuzzle) {
    auto params = test::tank_params_named();
    Tank tank = tank_with(params);
    tank.turret_yaw = 0.4f;
    tank.gun_pitch = -0.3f;
    const Mat4 local = muzzle_transform(params->layout, 0.4f, -0.3f, *params);
    EXPECT_EQ(tank_muzzle_matrix(tank), local);
}

TEST(Muzzle, FollowsTheTanksPose) {
    auto params = test::tank_params_named();
    // Facing -x: right is +y.
    Tank tank = tank_with(params, {10.0f, 20.0f, 3.0f});
    tank.rotation = {{{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    tank.turret_yaw = 0.2f;
    const Mat4 local = muzzle_transform(params->layout, 0.2f, 0.0f, *params);
    const Mat4 world = tank_muzzle_matrix(tank);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(world[i][0], -local[i][1]);
        EXPECT_FLOAT_EQ(world[i][1], local[i][0]);
        EXPECT_FLOAT_EQ(world[i][2], local[i][2]);
        EXPECT_EQ(world[i][3], 0.0f);
    }
    EXPECT_FLOAT_EQ(world[3][0], 10.0f - local[3][1]);
    EXPECT_FLOAT_EQ(world[3][1], 20.0f + local[3][0]);
    EXPECT_FLOAT_EQ(world[3][2], 3.0f + local[3][2]);
    EXPECT_EQ(world[3][3], 1.0f);
}

TEST(Muzzle, PolynomialArccosMatchesTheLibraryAndClampsItsRoot) {
    const float ks[] = {1.0f, 0.99999f, 0.9f, 0.5f, 0.1f, 0.0f, -0.3f, -0.75f, -0.99999f, -1.0f};
    for (float k : ks) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(polynomial_arccos(k), std::acos(static_cast<double>(k)), 4e-7);
    }
    EXPECT_EQ(polynomial_arccos(1.0f), 0.0f);
    // Rounding past 1 must not take the root of a negative number.
    EXPECT_EQ(polynomial_arccos(1.0000001f), 0.0f);
    EXPECT_NEAR(polynomial_arccos(-1.0000001f), 3.14159265f, 1e-6);
}

TEST(SolveAimPitch, StopsAtOnceForATargetAtTheMuzzleOrStraightAhead) {
    const ProjectileParams weapon = mortar();
    Tank tank = tank_with(test::tank_params_named(), {5.0f, -3.0f, 0.0f});
    tank.gun_pitch = 0.2f;
    const Vec3 muzzle = translation_of(tank_muzzle_matrix(tank));

    struct Case {
        const char* what;
        float yaw;
        Vec3 target;
    };
    const Case cases[] = {
        {"within 1 m of the muzzle", 0.3f, {muzzle.x + 0.4f, muzzle.y - 0.5f, 0.0f}},
        // The default muzzle sits on the centre line, so at yaw 0 this lies
        // on the barrel's line.
        {"straight ahead", 0.0f, {muzzle.x, muzzle.y + 60.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [yaw, aim] = solve_aim_pitch(tank, weapon, c.yaw, c.target, 1.0f);
        EXPECT_EQ(yaw, c.yaw);
        EXPECT_EQ(aim, aim_at_yaw(tank, weapon, c.yaw, c.target));
    }
}

TEST(SolveAimPitch, TargetIsLiftedByHalfTheSpriteScaleNotTheShapesHalfHeight) {
    // A .dts resource has replaced half_size with its own half height.
    ProjectileParams weapon = mortar();
    weapon.sprite_scale = 6.0f;
    weapon.half_size = 0.4f;
    const Tank tank = tank_with(test::tank_params_named());
    const Vec3 muzzle = translation_of(tank_muzzle_matrix(tank));
    const Vec3 target{muzzle.x, muzzle.y + 60.0f, 0.0f};
    const float aim = solve_aim_pitch(tank, weapon, 0.0f, target, 1.0f).second;
    EXPECT_EQ(aim, aim_at_yaw(tank, weapon, 0.0f, target, 3.0f));
    EXPECT_NE(aim, aim_at_yaw(tank, weapon, 0.0f, target, 0.4f));
}

TEST(SolveAimPitch, TurnsTheBarrelOntoATargetWithinRange) {
    const ProjectileParams weapon = mortar();
    const Tank tank = tank_with(test::tank_params_named());
    struct Case {
        const char* what;
        Vec3 target;
        bool right;
    };
    const Case cases[] = {
        {"right", {20.0f, 60.0f, 0.0f}, true},
        {"left", {-25.0f, 50.0f, 2.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [yaw, aim] = solve_aim_pitch(tank, weapon, 0.0f, c.target, 1.0f);
        // A positive yaw value turns the turret clockwise seen from above.
        EXPECT_EQ(yaw > 0.0f, c.right);
        EXPECT_LT(std::fabs(yaw), 1.0f);
        EXPECT_LT(barrel_miss(tank, yaw, aim, c.target), 1e-3f);
        EXPECT_GT(aim, -1.0f);
        EXPECT_LT(aim, 1.0f);
        EXPECT_FLOAT_EQ(aim, aim_at_yaw(tank, weapon, yaw, c.target));
    }
}

TEST(SolveAimPitch, YawStopsAtTheTurretsLimits) {
    const ProjectileParams weapon = mortar();
    auto narrow = test::tank_params_named();
    auto fixed = test::tank_params_named();
    fixed->turret_yaw_range = 0.0f;
    struct Case {
        const char* what;
        std::shared_ptr<TankParams> params;
        Vec3 target;
        float yaw;
    };
    const Case cases[] = {
        {"far right of a 30° turret", narrow, {60.0f, 10.0f, 0.0f}, 1.0f},
        {"far left of a 30° turret", narrow, {-60.0f, 10.0f, 0.0f}, -1.0f},
        // A turret that cannot turn counts as 0.001 rad per unit: any miss
        // drives the value to a limit.
        // No side to turn to: the turn goes the positive way, not nowhere.
        {"straight behind", narrow, {0.0f, -60.0f, 0.0f}, -1.0f},
        {"slightly right of a fixed gun", fixed, {2.0f, 60.0f, 0.0f}, 1.0f},
        {"slightly left of a fixed gun", fixed, {-2.0f, 60.0f, 0.0f}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Tank tank = tank_with(c.params);
        const auto [yaw, aim] = solve_aim_pitch(tank, weapon, 0.0f, c.target, 1.0f);
        EXPECT_EQ(yaw, c.yaw);
        EXPECT_EQ(aim, aim_at_yaw(tank, weapon, c.yaw, c.target));
    }
}

TEST(SolveAimPitch, UnreachableTargetGetsTheFarthestLob) {
    const ProjectileParams weapon = mortar();
    const Tank tank = tank_with(test::tank_params_named());
    const auto [yaw, aim] = solve_aim_pitch(tank, weapon, 0.0f, {10.0f, 500.0f, 0.0f}, 1.0f);
    EXPECT_EQ(aim, -1.0f);
    EXPECT_GT(yaw, 0.0f);
    // No gravity: nothing comes down anywhere.
    EXPECT_EQ(solve_aim_pitch(tank, weapon, 0.0f, {0.0f, 40.0f, 0.0f}, 0.0f).second, -1.0f);
}

}  // namespace
}  // namespace kr::game
