/*
 * Steps flags through their states: carried by a tank, flying free, at rest and kicked loose
 * again. Most tests set the state by hand, call step_flag for one flag and compare position,
 * velocity and the events left in the world. A carried flag takes its place and velocity from the
 * tank, while a free one falls, bounces off terrain and meshes and counts down the bar on its last
 * carrier. Many comparisons are exact, so the expected values must be computed in the same order
 * of operations as the step. Note that step_flag and pick_up_flag take an index into world.flags,
 * whereas drop, release and place take an entity id.
 */
#include "game/flags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "game/map_objects.h"
#include "game/random.h"
#include "game/shape_layout.h"
#include "support/world_events.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

using test::events_of;

// Gives new parameters on every call, so a test may change its own without touching another. The
// factors of one half keep the expected bounce results easy to derive. With steps of 32 ms, the
// time of 1000 is first exceeded at the 32nd step, as 32 × 32 = 1024.
std::shared_ptr<FlagParams> ball_params() {
    auto params = std::make_shared<FlagParams>();
    params->name = "Ball";
    params->bounce_terrain = 0.5f;
    params->bounce_static = 0.5f;
    params->friction_terrain = 0.5f;
    params->unstuck_time = 1000;
    params->unstuck_boost = 5.0f;
    return params;
}

// A flag with that position and velocity in a world without terrain.
struct BallWorld {
    World world = new_world(std::nullopt);
    EntityId id = 0;

    explicit BallWorld(const Vec3& position, const Vec3& velocity = {},
                       std::shared_ptr<FlagParams> params = ball_params()) {
        id = add_flag(world, std::move(params), position);
        // add_flag takes a position but no velocity, so the velocity is set on the stored flag
        // afterwards.
        world.flags[0].velocity = velocity;
    }
    // Looks the flag up on every call, so no reference is kept while a test adds further flags.
    FlagState& flag() { return world.flags[0]; }
    void step(int times = 1) {
        for (int i = 0; i < times; ++i) {
            step_flag(world, 0);
            // The clock moves on after the flag has been stepped, so the first step still sees the
            // starting time.
            world.clock_ms += kStepMs;
        }
    }
};

// The position and velocity after one step of pure flight.
std::pair<Vec3, Vec3> flown(const Vec3& position, Vec3 velocity, float gravity = 1.0f) {
    // Gravity changes the velocity first, and the position then uses the new velocity. With vz =
    // −40 the step gives −40.32 and a fall of about 1.29 m; moving first would give 1.28 m and
    // break the exact comparisons.
    velocity.z = velocity.z + -10.0f * gravity * kStepSeconds;
    return {position + velocity * kStepSeconds, velocity};
}

TEST(Flag, AddedFreeAndPlacedWithoutVelocity) {
    World world = new_world(std::nullopt);
    world.next_id = 4;
    const EntityId id = add_flag(world, ball_params(), {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(id, 4u);
    FlagState& flag = world.flags.at(0);
    EXPECT_EQ(flag.position, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_FALSE(flag.carried);
    EXPECT_FALSE(flag.owner || flag.last_carrier);
    EXPECT_FALSE(flag.at_rest);

    flag.carried = true;
    flag.at_rest = true;
    flag.velocity = {5.0f, 0.0f, 0.0f};
    place_flag(world, id, {9.0f, 9.0f, 9.0f});
    EXPECT_EQ(flag.position, (Vec3{9.0f, 9.0f, 9.0f}));
    EXPECT_EQ(flag.velocity, Vec3{});
    EXPECT_FALSE(flag.at_rest);
    // Placing clears the velocity and the rest state but does not take the flag from its carrier.
    EXPECT_TRUE(flag.carried);

    set_flag_owner(world, id, 12u);
    EXPECT_EQ(flag.owner, std::optional<EntityId>{12u});
    set_flag_owner(world, id, std::nullopt);
    EXPECT_FALSE(flag.owner);
    // An unknown id is ignored, and none of the calls so far has reported an event.
    place_flag(world, 99, {});
    EXPECT_TRUE(world.events.empty());
}

TEST(Flag, DropReleasesACarriedFlagOnly) {
    World world = new_world(std::nullopt);
    const EntityId tank = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    const EntityId flag = add_flag(world, ball_params(), {});
    // The flag is free here, so the drop must change nothing and report nothing.
    drop_carried_flag(world, flag);
    EXPECT_TRUE(world.events.empty());

    pick_up_flag(world, 0, world.tanks[0]);
    EXPECT_EQ(world.tanks[0].carried_flag, std::optional<EntityId>{flag});
    // Removes the pick-up event, so that the drop is the first and only event checked below.
    world.events.clear();
    drop_carried_flag(world, flag);
    const FlagState& state = world.flags[0];
    EXPECT_FALSE(state.carried);
    EXPECT_EQ(state.last_carrier, std::optional<EntityId>{tank});
    EXPECT_EQ(state.pickup_block, 30u);
    EXPECT_FALSE(world.tanks[0].carried_flag);
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(std::get<FlagDropped>(world.events[0]), (FlagDropped{tank, flag}));
}

TEST(Flag, ReleaseReportsTheDropEvenWithoutAFlag) {
    World world = new_world(std::nullopt);
    const EntityId flag = add_flag(world, ball_params(), {});
    world.flags[0].carried = true;
    world.flags[0].at_rest = true;
    release_flag(world, flag, 7);
    // No flag has the id 99, yet a drop event is still expected for it. release_flag therefore
    // differs from drop_carried_flag, which stays silent when there is nothing to drop.
    release_flag(world, 99, 7);
    EXPECT_FALSE(world.flags[0].carried);
    EXPECT_FALSE(world.flags[0].at_rest);
    EXPECT_EQ(world.flags[0].last_carrier, std::optional<EntityId>{7u});
    ASSERT_EQ(world.events.size(), 2u);
    EXPECT_EQ(std::get<FlagDropped>(world.events[1]), (FlagDropped{7, 99}));
}

TEST(Flag, StealMovesFlagToNewCarrierAndBarsTheOld) {
    World world = new_world(std::nullopt);
    const EntityId a = add_tank(world, test::tank_params_named(), {}, kIdentityRotation);
    const EntityId b =
        add_tank(world, test::tank_params_named(), {50.0f, 0.0f, 0.0f}, kIdentityRotation);
    const EntityId flag = add_flag(world, ball_params(), {});
    pick_up_flag(world, 0, world.tanks[0]);
    // The flag is still carried by the first tank, so this second pick-up is the steal.
    pick_up_flag(world, 0, world.tanks[1]);

    EXPECT_FALSE(world.tanks[0].carried_flag);
    EXPECT_EQ(world.tanks[1].carried_flag, std::optional<EntityId>{flag});
    EXPECT_EQ(world.flags[0].carrier, b);
    EXPECT_EQ(world.flags[0].last_carrier, std::optional<EntityId>{a});
    EXPECT_EQ(world.flags[0].pickup_block, 30u);
    // A steal shows up as a second pick-up alone; code that counts drops will not see it.
    EXPECT_TRUE(events_of<FlagDropped>(world.events).empty());
    const auto picked = events_of<FlagPickedUp>(world.events);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[1], (FlagPickedUp{flag, b}));

    step_flag(world, 0);
    // The step puts the flag on its new carrier, which stands at x = 50.
    EXPECT_EQ(world.flags[0].position.x, 50.0f);
    // The bar counts down only while the flag is free.
    EXPECT_EQ(world.flags[0].pickup_block, 30u);
}

TEST(Flag, CarriedFlagRidesOnTheMountAlongTheTanksAxes) {
    // Tilted so that the tank's up row is world -y: the mount follows it.
    const RotationMatrix tilted{{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}}};
    struct Case {
        const char* name;
        bool mount;
        Vec3 expected;
    };
    const Case cases[] = {
        {"no mount: 2 m up", false, {10.0f, 18.0f, 30.0f}},
        {"mount node 3 m up", true, {10.0f, 17.0f, 30.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world = new_world(std::nullopt);
        auto params = test::tank_params_named();
        if (!c.mount) {
            // Has to happen before add_tank, so that the tank gets a layout without the mount from
            // the start.
            params->layout.scrum_node.reset();
        }
        add_tank(world, params, {10.0f, 20.0f, 30.0f}, tilted);
        world.tanks[0].velocity = {1.0f, 2.0f, 3.0f};
        add_flag(world, ball_params(), {});
        // Set by hand to show that a flag which was resting no longer counts as resting once it is
        // carried.
        world.flags[0].at_rest = true;
        pick_up_flag(world, 0, world.tanks[0]);
        step_flag(world, 0);
        EXPECT_EQ(world.flags[0].position, c.expected);
        EXPECT_EQ(world.flags[0].velocity, (Vec3{1.0f, 2.0f, 3.0f}));
        EXPECT_FALSE(world.flags[0].at_rest);
    }
}

TEST(Flag, MountTurnsWithTheTurret) {
    World world = new_world(std::nullopt);
    auto params = test::tank_params_named();
    // A mount on the turret, ahead of its axis.
    params->layout.nodes[*params->layout.scrum_node].parent = *params->layout.turret_node;
    params->layout.nodes[*params->layout.scrum_node].translation = {0.0f, 1.0f, 0.0f};
    add_tank(world, params, {}, kIdentityRotation);
    world.tanks[0].turret_yaw = 0.5f;
    add_flag(world, ball_params(), {});
    pick_up_flag(world, 0, world.tanks[0]);
    step_flag(world, 0);
    const Mat4 mount =
        node_world_transform(params->layout, *params->layout.scrum_node, 0.5f, 0.0f, *params);
    // The tank stands at the origin without rotation, so the node's transform within the tank is
    // also its place in the world. The last row of the matrix holds the translation.
    EXPECT_EQ(world.flags[0].position, (Vec3{mount[3][0], mount[3][1], mount[3][2]}));
    // Guards the test itself: at yaw 0 the mount would lie at x = 0, and the comparison above
    // could pass without any turning.
    EXPECT_NE(world.flags[0].position.x, 0.0f);
}

TEST(Flag, FlagOfAGoneCarrierFliesFreeInTheSameStep) {
    BallWorld w({0.0f, 0.0f, 50.0f});
    add_tank(w.world, test::tank_params_named(), {0.0f, 0.0f, 50.0f}, kIdentityRotation);
    pick_up_flag(w.world, 0, w.world.tanks[0]);
    w.step();
    w.world.tanks[0].velocity = {4.0f, 0.0f, 0.0f};
    // This step copies the tank's new velocity to the flag, which is what the flag flies on with
    // later.
    w.step();
    const Vec3 carried_at = w.flag().position;
    w.world.tanks[0].removed = true;
    // One step must both release the flag and move it. A release that waited a step to start the
    // flight would leave it at carried_at.
    w.step();
    EXPECT_FALSE(w.flag().carried);
    const auto [position, velocity] = flown(carried_at, {4.0f, 0.0f, 0.0f});
    EXPECT_EQ(w.flag().position, position);
    EXPECT_EQ(w.flag().velocity, velocity);
}

TEST(Flag, DroppedFlagFliesOnAndIsBarredForThirtySteps) {
    BallWorld w({0.0f, 0.0f, 500.0f}, {10.0f, 0.0f, 5.0f});
    release_flag_state(w.flag(), 3);
    Vec3 position = w.flag().position;
    Vec3 velocity = w.flag().velocity;
    for (int i = 1; i <= 30; ++i) {
        SCOPED_TRACE(i);
        w.step();
        std::tie(position, velocity) = flown(position, velocity);
        EXPECT_EQ(w.flag().position, position);
        // The release sets a bar of 30 steps and each step in the air takes one off. After step 29
        // one is left and the carrier is still remembered; step 30 brings the count to 0 and
        // forgets it.
        EXPECT_EQ(w.flag().last_carrier.has_value(), i < 30);
    }
    EXPECT_EQ(w.flag().pickup_block, 0u);
}

TEST(Flag, LandingEndsThePickupBar) {
    BallWorld w({0.0f, 0.0f, 0.2f}, {3.0f, 0.0f, -8.0f});
    w.world.terrain = test::flat_heightfield();
    release_flag_state(w.flag(), 3);
    w.step();
    EXPECT_EQ(w.flag().position.z, 0.0f);
    EXPECT_FALSE(w.flag().last_carrier);
    // Landing forgets the carrier and so lifts the bar, but the counter has only gone down by its
    // usual one step. A count above 0 does not by itself mean that somebody is barred.
    EXPECT_EQ(w.flag().pickup_block, 29u);
}

TEST(Flag, TerrainBouncesAndRubsTheFlag) {
    BallWorld w({0.0f, 0.0f, 0.1f}, {2.0f, 0.0f, -5.0f});
    w.world.terrain = test::flat_heightfield(64, 8.0f, 0.0f);
    // The fall of 5.32 × 0.032 = 0.17 m is more than the 0.1 m of height, so this step reaches the
    // floor.
    w.step();
    // vz −5.32 into a flat floor: the tangent halves, the normal part
    // reverses at half strength.
    EXPECT_EQ(w.flag().position.z, 0.0f);
    EXPECT_FLOAT_EQ(w.flag().velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(w.flag().velocity.z, 2.66f);
    EXPECT_FALSE(w.flag().at_rest);
}

TEST(Flag, SlowFlagOnTheGroundComesToRest) {
    BallWorld w({0.0f, 0.0f, 0.001f}, {0.2f, 0.0f, 0.0f});
    w.world.terrain = test::flat_heightfield();
    // Nine slow steps are taken as already counted, so that one more is enough to bring the flag
    // to rest.
    w.flag().rest_ticks = 9;
    w.step();
    EXPECT_TRUE(w.flag().at_rest);
    EXPECT_EQ(w.flag().velocity, Vec3{});
    EXPECT_EQ(w.flag().rest_ticks, 0);
    const Vec3 resting = w.flag().position;
    w.step(5);
    EXPECT_EQ(w.flag().position, resting);
    // The same counter serves two purposes: it counts slow steps before the rest and, after being
    // reset to 0, the steps spent at rest.
    EXPECT_EQ(w.flag().rest_ticks, 5);
}

TEST(Flag, RestingBallFarOutIsKickedBackTowardsTheOrigin) {
    struct Case {
        Vec3 position;
        bool towards_negative_x;
        bool towards_negative_y;
    };
    const Case cases[] = {
        {{200.0f, 10.0f, 0.0f}, true, true},
        {{-200.0f, -10.0f, 0.0f}, false, false},
        {{20.0f, 300.0f, 0.0f}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position.x);
        // Many kicks, so every direction the cone can give is tried.
        for (int trial = 0; trial < 20; ++trial) {
            BallWorld w(c.position);
            // Every trial starts from its own seed, so the cone directions differ while a failure
            // can still be repeated exactly.
            w.world.kick_rng = kKickRngSeed + static_cast<std::uint32_t>(trial) * 7919u;
            w.flag().at_rest = true;
            w.step(31);
            EXPECT_TRUE(w.flag().at_rest) << "31 × 32 = 992 is not past 1000";
            // Copies the generator state just before the kick, so that the test can draw the same
            // direction as the step.
            std::uint32_t kick = w.world.kick_rng;
            w.step();
            ASSERT_FALSE(w.flag().at_rest);
            // The step that kicks only gives the ball its velocity; movement starts with the next
            // one.
            EXPECT_EQ(w.flag().position, c.position);
            const Vec3 cone =
                random_cone_direction(kick, {0.0f, 0.0f, 1.0f}, 0.0f, 45.0f, 0.0f, 360.0f);
            // random_cone_direction has advanced the copy. Equal states prove that the kick drew
            // from the generator exactly as often as one cone direction needs.
            EXPECT_EQ(w.world.kick_rng, kick);
            const Vec3 v = w.flag().velocity;
            // The size of each horizontal part comes from the cone and the boost of 5. Only the
            // sign is forced towards the origin, on both axes even if just one coordinate is far
            // out, as with y = 10 in the first case.
            EXPECT_EQ(std::fabs(v.x), std::fabs(cone.x * 5.0f));
            EXPECT_EQ(v.z, cone.z * 5.0f);
            EXPECT_EQ(std::signbit(v.x), c.towards_negative_x);
            EXPECT_EQ(std::signbit(v.y), c.towards_negative_y);
        }
    }
}

TEST(Flag, RestingBallNearTheMiddleKeepsTheConeDirection) {
    BallWorld w({100.0f, -100.0f, 0.0f});
    w.flag().at_rest = true;
    // 40 steps of 32 ms are 1280 ms and thus past the limit of 1000, so the very next step kicks.
    w.flag().rest_ticks = 40;
    std::uint32_t kick = w.world.kick_rng;
    w.step();
    const Vec3 cone = random_cone_direction(kick, {0.0f, 0.0f, 1.0f}, 0.0f, 45.0f, 0.0f, 360.0f);
    // At 100 m on each axis the signs are left as drawn, so the whole vector has to match.
    EXPECT_EQ(w.flag().velocity, cone * 5.0f);
}

TEST(Flag, ClientMovesFreeFlagsButNeverKicksOrReportsThem) {
    BallWorld w({0.0f, 0.0f, -500.0f}, {1.0f, 0.0f, 0.0f});
    w.world.authority = false;
    // This flag rests far out for 100 steps, or 3200 ms, which would earn it a kick in a world
    // with authority. Both flags also lie below the floor, which would be reported there.
    add_flag(w.world, ball_params(), {900.0f, 0.0f, -500.0f});
    w.world.flags[1].at_rest = true;
    const std::uint32_t kick = w.world.kick_rng;
    for (int i = 0; i < 100; ++i) {
        step_flag(w.world, 0);
        step_flag(w.world, 1);
    }
    // At 1 m/s, 100 steps of 0.032 s carry the flag about 3.2 m, so it has clearly been moved.
    EXPECT_GT(w.flag().position.x, 2.0f);
    EXPECT_TRUE(w.world.flags[1].at_rest);
    EXPECT_EQ(w.world.kick_rng, kick);
    EXPECT_TRUE(w.world.events.empty());
}

TEST(Flag, ReplicatedFreeFlagIsLeftAlone) {
    BallWorld w({0.0f, 0.0f, -500.0f}, {1.0f, 0.0f, 0.0f});
    w.flag().replicated = true;
    // Were the free flag stepped as usual, this carrier would be forgotten, since no bar is left
    // to count down.
    w.flag().last_carrier = 3;
    w.step(3);
    EXPECT_EQ(w.flag().position, (Vec3{0.0f, 0.0f, -500.0f}));
    EXPECT_TRUE(w.flag().last_carrier);
    EXPECT_TRUE(w.world.events.empty());
}

TEST(Flag, OutOfBoundsIsReportedEveryStepOnTheServer) {
    struct Case {
        const char* name;
        Vec3 position;
        bool with_area;
        bool inside;
    };
    // Comparisons with NaN are false, so the bounds check has to treat a failed "is inside" as
    // outside. Asking "is it beyond an edge" instead would let this position pass.
    const float nan = std::nanf("");
    // The area runs from (100, 200) over 50 × 60; 5 m of grace around it.
    const Case cases[] = {
        {"inside", {120.0f, 230.0f, 0.0f}, true, true},
        {"just within the west grace", {95.1f, 230.0f, 0.0f}, true, true},
        {"on the west grace line", {95.0f, 230.0f, 0.0f}, true, false},
        {"on the east grace line", {155.0f, 230.0f, 0.0f}, true, false},
        {"on the north grace line", {120.0f, 265.0f, 0.0f}, true, false},
        {"south", {120.0f, 190.0f, 0.0f}, true, false},
        {"below the floor", {120.0f, 230.0f, -100.0f}, true, false},
        {"no area, far away", {5000.0f, 0.0f, 0.0f}, false, true},
        {"no area, below the floor", {0.0f, 0.0f, -101.0f}, false, false},
        {"not a number", {nan, 0.0f, 0.0f}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BallWorld w(c.position);
        if (c.with_area) {
            w.world.mission_area = AreaRect{100.0f, 200.0f, 50.0f, 60.0f};
        }
        // At rest, so that nothing moves it.
        w.flag().at_rest = true;
        // Three steps must give three events, so the report is repeated and not limited to the
        // moment of leaving.
        w.step(3);
        EXPECT_EQ(events_of<FlagOutOfBounds>(w.world.events).size(), c.inside ? 0u : 3u);
    }
}

// A slab whose top face is the plane z = 0.
std::shared_ptr<const CollisionMesh> floor_slab() {
    return test::box_mesh({-50.0f, -50.0f, -1.0f}, {50.0f, 50.0f, 0.0f});
}

TEST(Flag, FallOntoAMeshStopsAtTheLastFreeEighthAndBounces) {
    BallWorld w({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -40.0f});
    add_static_collider(w.world, floor_slab(), test::translation({}));
    w.step();
    // The step runs from z 1 to about −0.29; the box bottom (0.5 below the
    // centre) is still clear of z = 0 at 3/8 and through it at 4/8.
    const float vz = -40.0f + -10.0f * kStepSeconds;
    const float dz = vz * kStepSeconds;
    // At 3/8 the centre is at 1 − 0.484 = 0.516 and the bottom 0.016 above the slab. At 4/8 the
    // centre would be at 0.355 and the bottom below it.
    EXPECT_FLOAT_EQ(w.flag().position.z, 1.0f + dz * 0.375f);
    EXPECT_GT(w.flag().position.z - 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(w.flag().velocity.z, -0.5f * vz);
}

TEST(Flag, BallAlreadyTouchingTheMeshStaysWhereItWas) {
    // The bottom of the box is at 0.4 − 0.5 = −0.1 and thus inside the slab from the start. No
    // part of the path is free, so the position stays, while the velocity must still turn upwards.
    BallWorld w({0.0f, 0.0f, 0.4f}, {0.0f, 0.0f, -10.0f});
    add_static_collider(w.world, floor_slab(), test::translation({}));
    w.step();
    EXPECT_EQ(w.flag().position, (Vec3{0.0f, 0.0f, 0.4f}));
    EXPECT_GT(w.flag().velocity.z, 0.0f);
}

TEST(Flag, RollingAlongAMeshWallIsUntouched) {
    // A wall whose face y = 0.4 cuts into the ball's box; the ball runs
    // along it, never against its normal.
    BallWorld w({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    add_static_collider(w.world, test::box_mesh({-50.0f, 0.4f, -10.0f}, {50.0f, 2.0f, 10.0f}),
                        test::translation({}));
    w.step();
    // Touching alone must not stop or slow the ball. Gravity still acts, so the expected result is
    // a full step of free flight.
    const auto [position, velocity] = flown({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(w.flag().position, position);
    EXPECT_EQ(w.flag().velocity, velocity);
}

TEST(Flag, MeshesOfOffOrVanishedMapObjectsAreNotSolid) {
    struct Case {
        const char* name;
        bool on;
        bool owner_exists;
        bool solid;
    };
    const Case cases[] = {
        {"object on", true, true, true},
        {"object off", false, true, false},
        {"owner is no map object", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BallWorld w({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -40.0f});
        MapObjectShapeInfo shape = default_map_object_shape();
        shape.collision_mesh = floor_slab();
        add_power_up(w.world, "Pad", std::make_shared<PowerUpParams>(), test::translation({}),
                     shape);
        w.world.map_objects[0].on = c.on;
        if (!c.owner_exists) {
            // Clears the objects but leaves the collider, whose owner can then no longer be found.
            w.world.map_objects.clear();
        }
        w.step();
        // The sign of the velocity tells the cases apart: a solid slab sends the ball up, and
        // otherwise it goes on falling at −40.32.
        EXPECT_EQ(w.flag().velocity.z > 0.0f, c.solid);
    }
}

}  // namespace
}  // namespace kr::game
