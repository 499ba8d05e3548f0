#include "game/settle.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/terrain.h"
#include "game/world.h"
#include "support/expect_near.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

// The default layout: box bottom z = 0; outer corners (±0.6, 0.7 front,
// -0.8 rear); inner wheels (±0.6, 0.1 front, -0.3 rear) 0.25 above the
// bottom, so with suspension_range 0.1 every inner travel is 0.025 and a
// corner touches below 0.01875.

constexpr float kPi = 3.14159265f;

using test::yaw_rotation;

// Pitched nose-up about the right axis.
RotationMatrix pitch_rotation(float degrees) {
    const float a = degrees * kPi / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    return {Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, c, s}, Vec3{0.0f, -s, c}};
}

using test::expect_near;

void expect_orthonormal(const RotationMatrix& r) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(length(r[i]), 1.0f, 1e-5f);
        EXPECT_NEAR(dot(r[i], r[(i + 1) % 3]), 0.0f, 1e-5f);
    }
    expect_near(cross(r[0], r[1]), r[2]);
}

Tank tank_at(const Vec3& position, const RotationMatrix& rotation = kIdentityRotation,
             std::shared_ptr<const TankParams> params = nullptr) {
    Tank tank;
    tank.params = params ? std::move(params) : test::tank_params_named();
    tank.position = position;
    tank.rotation = rotation;
    return tank;
}

// Level ground at 0 for y ≥ 0, a drop to -10 between y = -0.5 and 0; grid
// squares of 0.5 m.
Heightfield cliff_facing_minus_y() {
    const float square = 0.5f;
    const std::int64_t side = 64;
    return test::heightfield_from(side, square, [&](std::int64_t, std::int64_t iy) {
        const float y = -static_cast<float>(side) * square / 2.0f + static_cast<float>(iy) * square;
        return y >= 0.0f ? 0.0f : -10.0f;
    });
}

TEST(Settle, FlatGroundLeavesAnUprightTankAsItIs) {
    for (const float h : {0.0f, 5.0f, -3.25f}) {
        SCOPED_TRACE(h);
        const Heightfield ground = test::flat_heightfield(64, 8.0f, h);
        Tank tank = tank_at({3.0f, -2.0f, h});
        tank.suspension_offset = {1.0f, 1.0f, 1.0f, 1.0f};
        settle_tank_on_terrain(tank, tank.position, &ground, 1.0f);
        EXPECT_EQ(tank.position, (Vec3{3.0f, -2.0f, h}));
        EXPECT_EQ(tank.rotation, kIdentityRotation);
        EXPECT_EQ(tank.suspension_offset, (std::array<float, 4>{}));
        EXPECT_EQ(tank.suspension_speed, (std::array<float, 4>{}));
        EXPECT_TRUE(tank.wheels_down);
        EXPECT_TRUE(tank.all_wheels_down);
    }
}

TEST(Settle, FlatGroundKeepsATurnedTanksHeading) {
    const Heightfield ground = test::flat_heightfield();
    const RotationMatrix heading = yaw_rotation(33.0f);
    Tank tank = tank_at({0.0f, 0.0f, 0.0f}, heading);
    settle_tank_on_terrain(tank, tank.position, &ground, 1.0f);
    for (int i = 0; i < 3; ++i) {
        expect_near(tank.rotation[i], heading[i]);
    }
    EXPECT_TRUE(tank.all_wheels_down);
}

TEST(Settle, SamplesAtTheGivenPositionAndRaisesTheTanksOwnHeight) {
    // The given position stands 1 m below the high ground; the tank's own
    // record is far off over the drop. Heights are taken at the given
    // position, the lift goes to the tank's own z, x and y stay.
    const Heightfield ground = cliff_facing_minus_y();
    Tank tank = tank_at({0.0f, -10.0f, -20.0f});
    settle_tank_on_terrain(tank, {0.0f, 5.0f, -1.0f}, &ground, 1.0f);
    EXPECT_EQ(tank.position.x, 0.0f);
    EXPECT_EQ(tank.position.y, -10.0f);
    EXPECT_NEAR(tank.position.z, -19.0f, 1e-5f);
    EXPECT_TRUE(tank.all_wheels_down);
}

TEST(Settle, SunkenTankIsLiftedOntoTheGround) {
    const Heightfield ground = test::flat_heightfield(64, 8.0f, 2.0f);
    Tank tank = tank_at({0.0f, 0.0f, 1.0f});
    settle_tank_on_terrain(tank, tank.position, &ground, 1.0f);
    // The first inner wheel lifts the tank to its full travel below the
    // ground; the highest outer corner then brings it up to rest on it.
    EXPECT_NEAR(tank.position.z, 2.0f, 1e-5f);
    EXPECT_EQ(tank.rotation, kIdentityRotation);
    for (const float offset : tank.suspension_offset) {
        EXPECT_NEAR(offset, 0.0f, 1e-5f);
    }
    EXPECT_TRUE(tank.all_wheels_down);
}

TEST(Settle, TankTiltsToFollowASlope) {
    // Rising 0.5 m per metre towards +y.
    const Heightfield ground = test::heightfield_from(64, 1.0f, [](std::int64_t, std::int64_t iy) {
        return 0.5f * (static_cast<float>(iy) - 32.0f);
    });
    Tank tank = tank_at({0.0f, 0.0f, 0.0f});
    for (int step = 0; step < 40; ++step) {
        settle_tank_on_terrain(tank, tank.position, &ground, 1.0f);
    }
    expect_orthonormal(tank.rotation);
    // The slope's own normal.
    expect_near(tank.rotation[2], normalised_or_zero(Vec3{0.0f, -0.5f, 1.0f}), 0.02f);
    EXPECT_TRUE(tank.wheels_down);
}

TEST(Settle, NoWheelEndsDeeperThanItsSuspensionAllows) {
    // A block 2 m high under the right front corner only (grid of 0.1 m).
    const Heightfield ground =
        test::heightfield_from(256, 0.1f, [](std::int64_t ix, std::int64_t iy) {
            return (ix >= 131 && ix <= 136 && iy >= 133 && iy <= 138) ? 2.0f : 0.0f;
        });
    auto params = test::tank_params_named();
    Tank tank = tank_at({0.0f, 0.0f, 0.0f}, kIdentityRotation, params);
    settle_tank_on_terrain(tank, tank.position, &ground, 1.0f);
    EXPECT_GT(tank.position.z, 0.0f);
    const TankNodeLayout& layout = params->layout;
    for (std::size_t j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        const Vec3& node = j < 4 ? layout.inner_nodes[j] : layout.outer_nodes[j - 4];
        const float limit = j < 4 ? params->inner_travel[j] : params->outer_rise[j - 4];
        const Vec3 w = tank.rotation[0] * node.x + tank.rotation[1] * node.y;
        const float above = (tank.position.z + w.z) -
                            terrain_height(ground, tank.position.x + w.x, tank.position.y + w.y);
        EXPECT_GE(above, -limit - 1e-5f);
    }
}

TEST(Settle, WithoutTerrainOnlyCornerSpeedsTilt) {
    {
        SCOPED_TRACE("at rest");
        Tank tank = tank_at({1.0f, 2.0f, 3.0f});
        settle_tank_on_terrain(tank, tank.position, nullptr, 1.0f);
        EXPECT_EQ(tank.position, (Vec3{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(tank.rotation, kIdentityRotation);
        EXPECT_EQ(tank.suspension_offset, (std::array<float, 4>{}));
        EXPECT_TRUE(tank.wheels_down);
        EXPECT_TRUE(tank.all_wheels_down);
    }
    {
        SCOPED_TRACE("front corners rising");
        Tank tank = tank_at({1.0f, 2.0f, 3.0f});
        tank.suspension_speed = {10.0f, 0.0f, 0.0f, 10.0f};
        settle_tank_on_terrain(tank, tank.position, nullptr, 1.0f);
        EXPECT_EQ(tank.position, (Vec3{1.0f, 2.0f, 3.0f}));
        expect_orthonormal(tank.rotation);
        // Front up 0.32 m over the 1.5 m wheelbase.
        EXPECT_NEAR(tank.rotation[1].z, 0.32f / std::sqrt(1.5f * 1.5f + 0.32f * 0.32f), 1e-5f);
        EXPECT_NEAR(tank.rotation[0].x, 1.0f, 1e-6f);
        // Every corner reads as touching, which stops it.
        EXPECT_TRUE(tank.all_wheels_down);
        EXPECT_EQ(tank.suspension_speed, (std::array<float, 4>{}));
    }
    {
        SCOPED_TRACE("no suspension travel");
        auto params = test::tank_params_named();
        params->suspension_range = 0.0f;
        update_suspension_rows(*params);
        Tank tank = tank_at({0.0f, 0.0f, 0.0f}, kIdentityRotation, params);
        settle_tank_on_terrain(tank, tank.position, nullptr, 1.0f);
        // 0 < 0.75 × 0 fails for every corner.
        EXPECT_FALSE(tank.wheels_down);
        EXPECT_FALSE(tank.all_wheels_down);
    }
}

TEST(Settle, TankHighAboveGroundTouchesNothingAndKeepsCornerSpeeds) {
    const Heightfield ground = test::flat_heightfield();
    Tank tank = tank_at({0.0f, 0.0f, 1.0f});
    tank.suspension_speed = {-0.5f, -0.5f, -0.5f, -0.5f};
    settle_tank_on_terrain(tank, tank.position, &ground, 1.0f);
    EXPECT_FALSE(tank.wheels_down);
    EXPECT_FALSE(tank.all_wheels_down);
    EXPECT_EQ(tank.suspension_speed, (std::array<float, 4>{-0.5f, -0.5f, -0.5f, -0.5f}));
    EXPECT_EQ(tank.position.z, 1.0f);
    // Inner wheels hang at their full travel.
    for (const float offset : tank.suspension_offset) {
        EXPECT_FLOAT_EQ(offset, 0.025f);
    }
    expect_near(tank.rotation[2], {0.0f, 0.0f, 1.0f});
}

TEST(Settle, TankOverACliffEdgeTipsGradually) {
    const Heightfield ground = cliff_facing_minus_y();
    for (const float gravity : {1.0f, 0.5f}) {
        SCOPED_TRACE(gravity);
        // Facing +y on the edge: front corners on the ground, rear corners
        // above the drop.
        Tank tank = tank_at({0.0f, 0.0f, 0.0f});
        settle_tank_on_terrain(tank, tank.position, &ground, gravity);
        EXPECT_TRUE(tank.wheels_down);
        EXPECT_FALSE(tank.all_wheels_down);
        const float fall = -10.0f * gravity * 0.032f;
        // Both rear corners fall and blend only with each other.
        EXPECT_EQ(tank.suspension_speed[0], 0.0f);
        EXPECT_FLOAT_EQ(tank.suspension_speed[1], fall);
        EXPECT_FLOAT_EQ(tank.suspension_speed[2], fall);
        EXPECT_EQ(tank.suspension_speed[3], 0.0f);
        EXPECT_EQ(tank.rotation, kIdentityRotation);

        settle_tank_on_terrain(tank, tank.position, &ground, gravity);
        EXPECT_FLOAT_EQ(tank.suspension_speed[1], 2.0f * fall);
        // The falling rear drops the tail: the hull pitches nose-up.
        EXPECT_GT(tank.rotation[1].z, 0.0f);
        EXPECT_LT(tank.rotation[2].y, 0.0f);
        expect_orthonormal(tank.rotation);
    }
}

TEST(Settle, OneSideOffTheEdgeBlendsWithTheSideAcross) {
    // Turned so the right side hangs over the drop: right front and rear in
    // the air, left on the ground.
    const Heightfield ground = cliff_facing_minus_y();
    Tank tank = tank_at({0.0f, 0.1f, 0.0f}, yaw_rotation(-90.0f));
    tank.suspension_speed = {-0.1f, -0.2f, 0.0f, 0.0f};
    settle_tank_on_terrain(tank, tank.position, &ground, 1.0f);
    EXPECT_TRUE(tank.wheels_down);
    EXPECT_FALSE(tank.all_wheels_down);
    const float g = 10.0f * 0.032f;
    EXPECT_FLOAT_EQ(tank.suspension_speed[0], 0.9f * (-0.1f - g));
    EXPECT_FLOAT_EQ(tank.suspension_speed[1], 0.9f * (-0.2f - g));
    EXPECT_FLOAT_EQ(tank.suspension_speed[2], 0.1f * (-0.2f - g));
    EXPECT_FLOAT_EQ(tank.suspension_speed[3], 0.1f * (-0.1f - g));
}

TEST(Settle, DegenerateCornersKeepThePreviousUp) {
    auto params = test::tank_params_named();
    params->layout.outer_nodes.fill({0.0f, 0.0f, 0.5f});
    const RotationMatrix tilted = pitch_rotation(20.0f);
    Tank tank = tank_at({0.0f, 0.0f, 0.0f}, tilted, params);
    settle_tank_on_terrain(tank, tank.position, nullptr, 1.0f);
    EXPECT_EQ(tank.rotation[2], tilted[2]);
    expect_near(tank.rotation[0], tilted[0]);
    expect_near(tank.rotation[1], tilted[1]);
}

// Everything a settle writes, compared as bits.
bool same_settle(const Tank& a, const Tank& b) {
    const auto same = [](const auto& x, const auto& y) {
        return std::memcmp(&x, &y, sizeof x) == 0;
    };
    return same(a.position, b.position) && same(a.rotation, b.rotation) &&
           same(a.suspension_offset, b.suspension_offset) &&
           same(a.suspension_speed, b.suspension_speed) && a.wheels_down == b.wheels_down &&
           a.all_wheels_down == b.all_wheels_down;
}

// Settles `tank` as it is and a copy of it that remembers nothing, at the
// same place (taken before the first settle lifts the tank), and expects the
// two to agree; returns the fresh one.
Tank settle_both(Tank& tank, Vec3 position, const Heightfield* terrain, float gravity) {
    Tank fresh = tank;
    fresh.settle_memo = {};
    settle_tank_on_terrain(tank, position, terrain, gravity);
    settle_tank_on_terrain(fresh, position, terrain, gravity);
    EXPECT_TRUE(same_settle(tank, fresh));
    return fresh;
}

TEST(Settle, ARememberedSettleGivesWhatAFreshOneGives) {
    const Heightfield flat = test::flat_heightfield(64, 8.0f, 2.0f);
    const Heightfield slope =
        test::heightfield_from(64, 1.0f, [](std::int64_t ix, std::int64_t iy) {
            return 0.5f * (static_cast<float>(iy) - 32.0f) + 0.25f * static_cast<float>(ix);
        });
    const Heightfield cliff = cliff_facing_minus_y();
    struct Case {
        const char* name;
        const Heightfield* ground;
        Vec3 at;
        RotationMatrix rotation;
        float gravity;
        // Comes to rest to the bit, so its settle is remembered.
        bool rests;
    };
    const Case kCases[] = {
        {"sunk into flat ground", &flat, {3.0f, -2.0f, 1.0f}, yaw_rotation(33.0f), 1.0f, true},
        {"tilting onto a slope", &slope, {0.0f, 0.0f, 0.0f}, kIdentityRotation, 1.0f, false},
        {"over a cliff edge", &cliff, {0.0f, 0.0f, 0.0f}, kIdentityRotation, 1.0f, false},
        {"weightless over a cliff edge", &cliff, {0.0f, 0.0f, 0.0f}, kIdentityRotation, 0.0f, true},
        {"without terrain", nullptr, {1.0f, 2.0f, 3.0f}, kIdentityRotation, 1.0f, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Tank tank = tank_at(c.at, c.rotation);
        bool remembered = false;
        for (int step = 0; step < 60; ++step) {
            settle_both(tank, tank.position, c.ground, c.gravity);
            remembered = remembered || tank.settle_memo.valid;
        }
        EXPECT_EQ(remembered, c.rests);
    }
}

TEST(Settle, AnyChangedInputIsSettledAfresh) {
    // Weightless on the cliff edge: the front rests on the high ground, the
    // rear corners hang without falling, so the settle is remembered.
    Heightfield ground = cliff_facing_minus_y();
    const Heightfield high = test::flat_heightfield(64, 0.5f, 1.0f);
    Tank rested = tank_at({0.0f, 0.0f, 0.0f});
    for (int step = 0; step < 3; ++step) {
        settle_tank_on_terrain(rested, rested.position, &ground, 0.0f);
    }
    ASSERT_TRUE(rested.settle_memo.valid);
    ASSERT_FALSE(rested.all_wheels_down);
    Tank unchanged = rested;
    settle_tank_on_terrain(unchanged, unchanged.position, &ground, 0.0f);

    auto longer_travel = test::tank_params_named();
    longer_travel->suspension_range = 0.5f;
    update_suspension_rows(*longer_travel);

    struct Inputs {
        Tank tank;
        Vec3 position;
        const Heightfield* terrain = nullptr;
        float gravity = 0.0f;
    };
    struct Case {
        const char* name;
        std::function<void(Inputs&)> change;
    };
    // The last case changes the ground itself.
    const Case kCases[] = {
        {"turn", [](Inputs& in) { in.tank.rotation = yaw_rotation(90.0f); }},
        {"sampled place", [](Inputs& in) { in.position.y += 1.0f; }},
        {"tank height", [](Inputs& in) { in.tank.position.z += 0.5f; }},
        {"corner speeds", [](Inputs& in) { in.tank.suspension_speed[1] = -1.0f; }},
        {"gravity", [](Inputs& in) { in.gravity = 1.0f; }},
        {"definition", [&](Inputs& in) { in.tank.params = longer_travel; }},
        {"terrain", [&](Inputs& in) { in.terrain = &high; }},
        {"heights replaced", [&](Inputs&) { ground.heights = std::vector<float>(high.heights); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Inputs in{rested, rested.position, &ground, 0.0f};
        c.change(in);
        const Tank fresh = settle_both(in.tank, in.position, in.terrain, in.gravity);
        // The change matters, so a memo that missed it would show.
        EXPECT_FALSE(same_settle(fresh, unchanged));
    }
}

}  // namespace
}  // namespace kr::game
