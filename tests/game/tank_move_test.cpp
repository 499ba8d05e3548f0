/*
 * Drives move_tank and its helpers through small worlds built by hand. A scene puts a proposed
 * pose into the mover and hands move_tank the old one; the move is tried in eighths, the last free
 * eighth is kept, and the contact that ends it changes velocities and adds events to the world.
 * The tests read the outcome from the mover, from the tanks left in the world and from the event
 * list. Box queries, pose interpolation and the box against triangle test are checked directly at
 * the end.
 */
#include "game/tank_move.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/statics.h"
#include "game/world.h"
#include "support/expect_near.h"
#include "support/world_events.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

// The default tank box runs from (-1.3, -1.3, 0) to (1.3, 1.3, 2.6): half
// extents 1.3 and a contact radius of 0.5 × √(2.6² + 2.6²) ≈ 1.838.

using test::yaw_rotation;

using test::expect_near;

// Since got[i] is a Vec3, the inner call picks the overload brought in by the using declaration
// above and does not call itself. The trace names the vector that differs.
void expect_near(const RotationMatrix& got, const RotationMatrix& want, float tol = 1e-5f) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expect_near(got[i], want[i], tol);
    }
}

Tank make_tank(EntityId id, const Vec3& position,
               std::shared_ptr<const TankParams> params = nullptr) {
    Tank tank;
    tank.id = id;
    tank.params = params ? std::move(params) : test::tank_params_named();
    tank.position = position;
    return tank;
}

constexpr EntityId kMover = 1;

// A world in the state move_tank sees during a control step: the moving
// tank's own slot holds a copy marked removed, which must never be an
// obstacle to it.
struct MoveScene {
    World world;
    Tank mover = make_tank(kMover, {0.0f, 0.0f, 0.0f});

    MoveScene() {
        // The copy is taken at construction and stays at index 0 with the starting values,
        // whatever a test later does to mover. Tanks added afterwards begin at index 1, which is
        // why the tests read the other tank as world.tanks[1].
        Tank copy = mover;
        copy.removed = true;
        world.tanks.push_back(copy);
    }

    // Places the box at the given world coordinates and returns its index in statics. A static
    // contact is reported by that index, so a test can tell which wall was hit.
    std::size_t add_wall(const Vec3& min, const Vec3& max) {
        world.statics.push_back(
            build_static_collider(test::box_mesh(min, max), test::translation({0.0f, 0.0f, 0.0f})));
        return world.statics.size() - 1;
    }

    // The reference points into world.tanks and is good only until the next push_back, which may
    // move the vector's storage. Set fields through it before adding another tank.
    Tank& add_tank(EntityId id, const Vec3& position,
                   std::shared_ptr<const TankParams> params = nullptr) {
        world.tanks.push_back(make_tank(id, position, std::move(params)));
        return world.tanks.back();
    }

    // Proposes the move from the mover's present pose and runs it.
    bool move(const Vec3& to, const RotationMatrix& rotation = kIdentityRotation) {
        // The old pose has to be saved before the mover is overwritten. Saved afterwards, start
        // and target would be equal and each case would become a move of zero length.
        const Vec3 old_position = mover.position;
        const RotationMatrix old_rotation = mover.rotation;
        mover.position = to;
        mover.rotation = rotation;
        return move_tank(world, mover, old_position, old_rotation);
    }

    std::vector<Collided> collisions() const { return test::events_of<Collided>(world.events); }
};

// A wall whose face at x = 3 looks towards -x, taller than the tank.
const Vec3 kWallMin{3.0f, -5.0f, -1.0f};
const Vec3 kWallMax{4.0f, 5.0f, 4.0f};

TEST(TankMove, FreeMoveWithNothingNearKeepsTheProposedPose) {
    MoveScene scene;
    scene.add_wall({50.0f, 50.0f, 0.0f}, {51.0f, 51.0f, 1.0f});
    scene.add_tank(2, {-40.0f, 0.0f, 0.0f});
    scene.mover.velocity = {10.0f, 0.0f, 0.0f};
    const RotationMatrix turned = yaw_rotation(3.0f);
    EXPECT_TRUE(scene.move({0.32f, 0.0f, 0.0f}, turned));
    EXPECT_EQ(scene.mover.position, (Vec3{0.32f, 0.0f, 0.0f}));
    EXPECT_EQ(scene.mover.rotation, turned);
    EXPECT_EQ(scene.mover.velocity, (Vec3{10.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(scene.world.events.empty());
}

TEST(TankMove, WallStopsTankAtLastFreeEighthAndBouncesIt) {
    MoveScene scene;
    const std::size_t wall = scene.add_wall(kWallMin, kWallMax);
    // The response works from this velocity and not from the distance moved: the move is 2 m long,
    // yet the figures below all come from the 10 set here.
    scene.mover.velocity = {10.0f, 0.0f, 0.0f};
    // Only a move stopped at once bumps a bot.
    scene.mover.brain = Brain{};
    // Eighths of 0.25 m: the box's front (x + 1.3) reaches the wall at x = 3
    // from the seventh eighth on, so six eighths are kept.
    EXPECT_TRUE(scene.move({2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(scene.mover.position, (Vec3{1.5f, 0.0f, 0.0f}));
    EXPECT_FALSE(scene.mover.brain->bumped);
    // U = -10 against the normal (-1, 0, 0): Δ = 2nU = (20, 0, 0) and the
    // restitution (0.5 + 1) / 2 takes 15 off.
    EXPECT_EQ(scene.mover.velocity, (Vec3{-5.0f, 0.0f, 0.0f}));
    const auto hits = scene.collisions();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].contact, (CollisionTarget{CollisionKind::Static, 0, wall}));
    EXPECT_EQ(hits[0].tank, kMover);
    // The reported speed is the length of Δ before the restitution is applied, 2 × 10 = 20,
    // although only 15 of it reaches the velocity.
    EXPECT_FLOAT_EQ(hits[0].speed, 20.0f);
}

TEST(TankMove, LongMoveGathersWallsAlongItsWholeLength) {
    // Both walls lie beyond the old box's reach and are found only because
    // the query box stretches along the move.
    for (const float direction : {1.0f, -1.0f}) {
        SCOPED_TRACE(direction);
        MoveScene scene;
        const float near_x = 6.0f * direction;
        const float far_x = 7.0f * direction;
        scene.add_wall({std::fmin(near_x, far_x), -5.0f, -1.0f},
                       {std::fmax(near_x, far_x), 5.0f, 4.0f});
        scene.mover.velocity = {direction * 100.0f, 0.0f, 0.0f};
        EXPECT_TRUE(scene.move({6.0f * direction, 0.0f, 0.0f}));
        // Eighths of 0.75 m: six of them put the front at 4.5 + 1.3 = 5.8, short of the wall at 6,
        // while the seventh would put it at 5.25 + 1.3 = 6.55.
        EXPECT_EQ(scene.mover.position.x, 4.5f * direction);
    }
}

TEST(TankMove, TurningOnTheSpotIntoWallsTakesTheFirstGatheredTriangle) {
    MoveScene scene;
    // Walls on both sides, each 0.2 m from the box; the list order decides.
    const std::size_t left = scene.add_wall({-3.0f, -5.0f, -1.0f}, {-1.5f, 5.0f, 4.0f});
    scene.add_wall({1.5f, -5.0f, -1.0f}, {3.0f, 5.0f, 4.0f});
    // A square of half width 1.3 turned by a reaches 1.3 (cos a + sin a): past
    // 1.5 from about 9.7 degrees, so of a 45 degree turn one eighth is free.
    EXPECT_TRUE(scene.move({0.0f, 0.0f, 0.0f}, yaw_rotation(45.0f)));
    EXPECT_EQ(scene.mover.position, (Vec3{0.0f, 0.0f, 0.0f}));
    expect_near(scene.mover.rotation, yaw_rotation(45.0f / 8.0f));
    EXPECT_EQ(scene.mover.velocity, (Vec3{0.0f, 0.0f, 0.0f}));
    const auto hits = scene.collisions();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].contact, (CollisionTarget{CollisionKind::Static, 0, left}));
    EXPECT_EQ(hits[0].speed, 0.0f);
}

TEST(TankMove, LeavingAWallItTouchesIsFree) {
    MoveScene scene;
    scene.add_wall(kWallMin, kWallMax);
    scene.mover.position = {1.75f, 0.0f, 0.0f};  // box front 0.05 m into the wall
    scene.mover.velocity = {-10.0f, 0.0f, 0.0f};
    // The first eighth moves the box only about 0.046 m, so its front is at about 3.004 and still
    // inside the wall. Overlap by itself must therefore not stop a tank that is backing out, or it
    // would be held there.
    EXPECT_TRUE(scene.move({1.38f, 0.0f, 0.0f}));
    EXPECT_EQ(scene.mover.position, (Vec3{1.38f, 0.0f, 0.0f}));
    EXPECT_EQ(scene.mover.velocity, (Vec3{-10.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(scene.world.events.empty());
}

TEST(TankMove, StoppedAtFirstEighthStaysAtOldPoseAndBumpsTheBrain) {
    for (const bool bot : {true, false}) {
        SCOPED_TRACE(bot);
        MoveScene scene;
        scene.add_wall(kWallMin, kWallMax);
        if (bot) {
            scene.mover.brain = Brain{};
        }
        const RotationMatrix old_rotation = yaw_rotation(0.5f);
        scene.mover.position = {1.6f, 0.0f, 0.0f};
        scene.mover.rotation = old_rotation;
        scene.mover.velocity = {10.0f, 0.0f, 0.0f};
        // The first eighth is 0.25 m and already puts the front past x = 3. Nothing is free, so
        // move_tank returns false and the old pose comes back exactly, turn included.
        EXPECT_FALSE(scene.move({3.6f, 0.0f, 0.0f}, yaw_rotation(4.0f)));
        EXPECT_EQ(scene.mover.position, (Vec3{1.6f, 0.0f, 0.0f}));
        EXPECT_EQ(scene.mover.rotation, old_rotation);
        if (bot) {
            EXPECT_TRUE(scene.mover.brain->bumped);
        }
        EXPECT_EQ(scene.collisions().size(), 1u);
    }
}

TEST(TankMove, TankContactSharesTheImpulseUnlessTheOtherIsReplicated) {
    for (const bool replicated : {false, true}) {
        SCOPED_TRACE(replicated);
        MoveScene scene;
        Tank& other = scene.add_tank(7, {4.0f, 0.0f, 0.0f});
        other.replicated = replicated;
        other.velocity = {1.0f, 0.0f, 0.0f};
        scene.mover.velocity = {10.0f, 0.0f, 0.0f};
        // Centres 4 m apart against radii summing to ≈ 3.677: only the first
        // eighth of 0.25 m is free.
        EXPECT_TRUE(scene.move({2.0f, 0.0f, 0.0f}));
        // After one eighth the centres are 3.75 m apart, above 3.677; after two they would be 3.5
        // m apart, below it.
        EXPECT_EQ(scene.mover.position, (Vec3{0.25f, 0.0f, 0.0f}));
        // n = (-1, 0, 0): U = -10, V = -1, Δ = (9, 0, 0), f = 0.75.
        EXPECT_FLOAT_EQ(scene.mover.velocity.x, 10.0f - 6.75f);
        // A replicated tank keeps its own velocity, yet the mover loses the same 6.75 in both
        // cases. Nothing is doubled here as it is against a wall: Δ is the closing speed, 10 - 1 =
        // 9.
        EXPECT_FLOAT_EQ(scene.world.tanks[1].velocity.x, replicated ? 1.0f : 1.0f + 6.75f);
        const auto hits = scene.collisions();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].contact, (CollisionTarget{CollisionKind::Tank, 7, 0}));
        EXPECT_FLOAT_EQ(hits[0].speed, 9.0f);
    }
}

TEST(TankMove, DeepestTankContactWins) {
    MoveScene scene;
    scene.add_tank(7, {0.0f, 3.5f, 0.0f});  // listed first, but shallower
    // At the first eighth the centres are about 3.05 m apart here and 3.51 m from tank 7, against
    // the limit of 3.677: depths of about 0.63 and 0.17. Taking the first contact in the list
    // would report 7.
    scene.add_tank(8, {3.3f, 0.0f, 0.0f});
    scene.mover.velocity = {10.0f, 0.0f, 0.0f};
    scene.move({2.0f, 0.0f, 0.0f});
    const auto hits = scene.collisions();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].contact.tank_id, 8u);
}

TEST(TankMove, CoincidentCentresPushAlongUp) {
    MoveScene scene;
    Tank& other = scene.add_tank(7, {0.0f, 0.0f, 0.0f});
    other.velocity = {0.0f, 0.0f, 0.0f};
    // The centres give no direction, so (0, 0, 1) serves as the normal, and a downward velocity
    // makes the tanks close along it. The push of 2 × 0.75 = 1.5 passes from one tank to the
    // other.
    scene.mover.velocity = {0.0f, 0.0f, -2.0f};
    EXPECT_FALSE(scene.move({0.0f, 0.0f, 0.0f}));
    // n = (0, 0, 1): U = -2, Δ = (0, 0, -2), f = 0.75.
    EXPECT_EQ(scene.mover.velocity, (Vec3{0.0f, 0.0f, -0.5f}));
    EXPECT_EQ(scene.world.tanks[1].velocity, (Vec3{0.0f, 0.0f, -1.5f}));
    const auto hits = scene.collisions();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits[0].speed, 2.0f);
}

TEST(TankMove, StaticTriangleIsPassedWhenTheTankContactStopsThePose) {
    // A tank contact ends a pose's test: at the first eighth the box reaches
    // both the wall and the other tank, and the tank is reported.
    MoveScene scene;
    // At 0.25 m the front is at 1.55, past the wall's face at 1.5, and the centres are 2.75 m
    // apart, inside the 3.677 limit, so both contacts exist for the same pose.
    scene.add_wall({1.5f, -5.0f, -1.0f}, {1.6f, 5.0f, 4.0f});
    scene.add_tank(7, {3.0f, 0.0f, 0.0f});
    scene.mover.velocity = {10.0f, 0.0f, 0.0f};
    scene.move({2.0f, 0.0f, 0.0f});
    const auto hits = scene.collisions();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].contact.kind, CollisionKind::Tank);
}

// The other tank's box overlaps the query (nearby) and would stop the move.
TEST(TankMove, WrecksStopCollidingOnceFaded) {
    struct Case {
        const char* name;
        bool destroyed;
        float time_dead;
        bool blocks;
    };
    // time_dead matters only once destroyed is set, hence the live tank with a large value. The
    // limit is the fade time of 30, and a wreck exactly at it still blocks; beyond it, as at 30.5,
    // the tank drives through.
    const Case kCases[] = {
        {"live tank", false, 100.0f, true},
        {"fresh wreck", true, 1.0f, true},
        {"wreck at the fade time", true, 30.0f, true},
        {"faded wreck", true, 30.5f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        Tank& other = scene.add_tank(7, {4.0f, 0.0f, 0.0f});
        other.destroyed = c.destroyed;
        other.time_dead = c.time_dead;
        scene.mover.velocity = {10.0f, 0.0f, 0.0f};
        scene.move({2.0f, 0.0f, 0.0f});
        EXPECT_EQ(scene.mover.position.x, c.blocks ? 0.25f : 2.0f);
        EXPECT_EQ(scene.collisions().size(), c.blocks ? 1u : 0u);
    }
}

TEST(TankMove, MapObjectCollidersStopTanksOnlyWhenSolid) {
    struct Case {
        const char* name;
        std::optional<EntityId> owner;
        const char* kind;  // power-up kind; null for a boost pad
        bool on;
        bool blocks;
    };
    // A collider without an owner is solid. With one, the map object decides: health and weapon
    // power-ups let tanks through, the armor one blocks only while it is on, and an owner id that
    // matches no object (41, where only 40 exists) does not block.
    const Case kCases[] = {
        {"prop", std::nullopt, "", true, true},
        {"health power-up", 40, "Health", true, false},
        {"weapon power-up", 40, "weapon", true, false},
        {"other power-up", 40, "armor", true, true},
        {"other power-up switched off", 40, "armor", false, false},
        {"boost pad", 40, nullptr, true, true},
        {"owner missing", 41, "armor", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        MapObject object;
        object.id = 40;
        object.on = c.on;
        if (c.kind) {
            auto params = std::make_shared<PowerUpParams>();
            params->kind = c.kind;
            object.kind = PowerUp{params};
        } else {
            object.kind = Boost{std::nullopt, std::make_shared<BoostParams>(), 0};
        }
        scene.world.map_objects.push_back(object);
        scene.add_wall(kWallMin, kWallMax);
        scene.world.statics.back().owner = c.owner;
        scene.mover.velocity = {10.0f, 0.0f, 0.0f};
        scene.move({2.0f, 0.0f, 0.0f});
        EXPECT_EQ(scene.mover.position.x, c.blocks ? 1.5f : 2.0f);
    }
}

TEST(TankMove, HardHitKnocksTheFlagLoose) {
    // The contact of TankContactSharesTheImpulse...: J = |Δ·f| = 6.75.
    struct Case {
        const char* name;
        bool authority;
        bool mover_carries;
        float mover_hard_speed;
        bool other_carries;
        float other_hard_speed;
        bool mover_loses;
        bool other_loses;
    };
    // The limit compared with 6.75 is that of the tank that would lose its flag. When the mover
    // carries, the other tank is left alone: in the second row its limit of 5 is exceeded and it
    // still keeps its flag. Without authority nothing drops.
    const Case kCases[] = {
        {"carrier rams hard", true, true, 5.0f, true, 5.0f, true, false},
        {"carrier rams softly, hard for the other", true, true, 100.0f, true, 5.0f, false, false},
        {"carrier is rammed hard", true, false, 5.0f, true, 5.0f, false, true},
        {"carrier is rammed softly", true, false, 5.0f, true, 100.0f, false, false},
        {"nobody carries", true, false, 5.0f, false, 5.0f, false, false},
        {"client world", false, true, 5.0f, true, 5.0f, false, false},
    };
    constexpr EntityId kMoverFlag = 90;
    constexpr EntityId kOtherFlag = 91;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        scene.world.authority = c.authority;
        for (const EntityId id : {kMoverFlag, kOtherFlag}) {
            FlagState flag;
            flag.id = id;
            flag.carried = true;
            scene.world.flags.push_back(flag);
        }
        auto mover_params = test::tank_params_named("Mover");
        mover_params->fx.hard_tank_collision_speed = c.mover_hard_speed;
        auto other_params = test::tank_params_named("Other");
        other_params->fx.hard_tank_collision_speed = c.other_hard_speed;
        scene.mover.params = mover_params;
        if (c.mover_carries) {
            scene.mover.carried_flag = kMoverFlag;
        }
        Tank& other = scene.add_tank(7, {4.0f, 0.0f, 0.0f}, other_params);
        other.velocity = {1.0f, 0.0f, 0.0f};
        if (c.other_carries) {
            other.carried_flag = kOtherFlag;
        }
        scene.mover.velocity = {10.0f, 0.0f, 0.0f};
        scene.move({2.0f, 0.0f, 0.0f});

        EXPECT_EQ(scene.mover.carried_flag.has_value(), c.mover_carries && !c.mover_loses);
        EXPECT_EQ(scene.world.tanks[1].carried_flag.has_value(), c.other_carries && !c.other_loses);
        // The full list is compared, so order counts too: a flag's drop comes before the collision
        // that caused it.
        std::vector<WorldEvent> want;
        if (c.mover_loses) {
            want.push_back(FlagDropped{kMover, kMoverFlag});
        }
        if (c.other_loses) {
            want.push_back(FlagDropped{7, kOtherFlag});
        }
        want.push_back(Collided{{CollisionKind::Tank, 7, 0}, kMover, 9.0f});
        EXPECT_EQ(scene.world.events, want);
    }
}

TEST(TankMove, TanksInBoxKeepsListOrderAndCountsWrecks) {
    World world;
    world.tanks.push_back(make_tank(5, {10.0f, 0.0f, 0.0f}));
    world.tanks.push_back(make_tank(3, {0.0f, 0.0f, 0.0f}));
    world.tanks.push_back(make_tank(4, {1.0f, 0.0f, 0.0f}));
    world.tanks.back().destroyed = true;
    // Long past the fade time, so this wreck would no longer stop a move, but the box query still
    // lists it. Removed tanks, like 6 below, are left out.
    world.tanks.back().time_dead = 1000.0f;
    world.tanks.push_back(make_tank(6, {0.5f, 0.0f, 0.0f}));
    world.tanks.back().removed = true;
    world.tanks.push_back(make_tank(2, {-1.0f, 0.0f, 0.0f}));
    // x from -2.3 to 2.3 reaches tanks 3, 4 and 2; tank 5's box starts at
    // 8.7.
    const Bounds box{{-2.3f, -1.0f, 0.0f}, {2.3f, 1.0f, 1.0f}};
    EXPECT_EQ(tanks_in_box(world, box, std::nullopt), (std::vector<EntityId>{3, 4, 2}));
    EXPECT_EQ(tanks_in_box(world, box, EntityId{4}), (std::vector<EntityId>{3, 2}));
    // Touching counts.
    const Vec3 corner = tank_world_box(world.tanks[0]).min;
    // The query ends exactly where the box of tank 5 begins, at (8.7, -1.3, 0), so the two share a
    // single point, and that is enough.
    EXPECT_EQ(tanks_in_box(world, {corner - Vec3{1.0f, 1.0f, 1.0f}, corner}, std::nullopt),
              (std::vector<EntityId>{5}));
}

TEST(TankMove, InterpolatePoseEndsAreExactAndMiddleSlerps) {
    const TankPose from{{1.0f, 2.0f, 3.0f}, yaw_rotation(10.0f)};
    const TankPose to{{3.0f, 6.0f, -1.0f}, yaw_rotation(100.0f)};
    // Steps run from 0 to 8. Both ends are compared exactly, which a trip through quaternions and
    // back could spoil, so they must be handed over as given.
    const TankPose start = interpolate_pose(from, to, 0);
    EXPECT_EQ(start.position, from.position);
    EXPECT_EQ(start.rotation, from.rotation);
    const TankPose end = interpolate_pose(from, to, 8);
    EXPECT_EQ(end.position, to.position);
    EXPECT_EQ(end.rotation, to.rotation);

    const TankPose quarter = interpolate_pose(from, to, 2);
    expect_near(quarter.position, {1.5f, 3.0f, 2.0f});

    struct Case {
        float from_degrees;
        float to_degrees;
        int k;
        float want_degrees;
    };
    // Always the shorter way round, whichever signs the two quaternions
    // come out with.
    const Case kCases[] = {
        {10.0f, 100.0f, 2, 32.5f},
        {170.0f, -170.0f, 4, 180.0f},
        {100.0f, -100.0f, 4, 180.0f},
        {-100.0f, 100.0f, 2, -140.0f},
    };
    // From -100 to 100 the short way is -160 degrees, through 180, so a quarter of it gives -100 -
    // 40 = -140; the long way would give -50.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.from_degrees);
        SCOPED_TRACE(c.to_degrees);
        const TankPose pose = interpolate_pose({{}, yaw_rotation(c.from_degrees)},
                                               {{}, yaw_rotation(c.to_degrees)}, c.k);
        expect_near(pose.rotation, yaw_rotation(c.want_degrees));
    }

    // Nearly equal rotations blend straight, still of unit length.
    const TankPose near =
        interpolate_pose({{}, yaw_rotation(20.0f)}, {{}, yaw_rotation(20.001f)}, 4);
    // The angle between these is so small that the sine slerp divides by is close to zero. A
    // straight blend avoids that division but shortens the quaternion slightly, so the result has
    // to be brought back to unit length.
    expect_near(near.rotation, yaw_rotation(20.0005f));
    EXPECT_NEAR(length(near.rotation[0]), 1.0f, 1e-6f);
}

TEST(TankMove, InterpolatePoseHandlesTiltedAndUpsideDownRotations) {
    // Rotations whose trace is not positive take the other branches of the
    // matrix-to-quaternion conversion.
    const RotationMatrix flipped{Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f},
                                 Vec3{0.0f, 0.0f, -1.0f}};
    const RotationMatrix rolled{Vec3{-1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f},
                                Vec3{0.0f, 0.0f, -1.0f}};
    const RotationMatrix spun{Vec3{-1.0f, 0.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f},
                              Vec3{0.0f, 0.0f, 1.0f}};
    // Half turns about x, y and z, each with a trace of -1. The term 1 + trace is then zero, so a
    // conversion that divides by its root cannot be used and the largest diagonal entry has to
    // lead, a different one each time.
    for (const RotationMatrix& r : {flipped, rolled, spun}) {
        // Step 3 lies between the ends, so the matrices do go through the conversion; steps 0 and
        // 8 return the input as it is and would prove nothing here.
        const TankPose pose = interpolate_pose({{}, r}, {{}, r}, 3);
        expect_near(pose.rotation, r);
    }
}

TEST(TankMove, BoxTriangleOverlapSeparatingAxes) {
    struct Case {
        const char* name;
        Triangle triangle;
        bool overlap;
    };
    const Vec3 h{1.0f, 1.0f, 1.0f};
    const Case kCases[] = {
        {"inside", {{{-0.1f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f}}}, true},
        {"cutting through",
         {{{-5.0f, -5.0f, 0.0f}, {5.0f, -5.0f, 0.0f}, {0.0f, 5.0f, 0.0f}}},
         true},
        {"beyond +x", {{{1.1f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {1.5f, 1.0f, 0.0f}}}, false},
        {"beyond -z", {{{0.0f, 0.0f, -1.1f}, {1.0f, 0.0f, -2.0f}, {0.0f, 1.0f, -1.5f}}}, false},
        {"touching the +x face",
         {{{1.0f, -2.0f, -2.0f}, {1.0f, 2.0f, -2.0f}, {1.0f, 0.0f, 2.0f}}},
         true},
        // Only the triangle's plane separates: x + y + z = 3.5 beyond the
        // corner (1, 1, 1).
        {"plane past the corner",
         {{{3.5f, 0.0f, 0.0f}, {0.0f, 3.5f, 0.0f}, {0.0f, 0.0f, 3.5f}}},
         false},
        {"plane through the corner",
         {{{2.5f, 0.0f, 0.0f}, {0.0f, 2.5f, 0.0f}, {0.0f, 0.0f, 2.5f}}},
         true},
        // In the plane y = 0, only the edge x + z = 2.5 separates it from the
        // square; moved to x + z = 1.9 it cuts the corner.
        {"beside an edge", {{{0.5f, 0.0f, 2.0f}, {2.0f, 0.0f, 0.5f}, {3.0f, 0.0f, 3.0f}}}, false},
        {"over an edge", {{{0.5f, 0.0f, 1.4f}, {1.4f, 0.0f, 0.5f}, {3.0f, 0.0f, 3.0f}}}, true},
        {"degenerate inside", {{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}}, true},
        {"degenerate outside",
         {{{0.5f, 1.5f, 0.5f}, {0.5f, 1.5f, 0.5f}, {0.5f, 1.5f, 0.5f}}},
         false},
    };
    // Contact without depth counts as overlap, as the face and corner rows show. In the degenerate
    // rows the edges have zero length and give no usable axis; the point at y = 1.5 is separated
    // by the box's own y axis, since 1.5 > 1.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box_triangle_overlap(h, c.triangle), c.overlap);
    }
}

}  // namespace
}  // namespace kr::game
