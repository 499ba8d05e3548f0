/*
 * Checks segment traces against boxes, triangles, tanks and small worlds, using cases whose
 * results can be worked out by hand. The single-shape tests come first; trace_segment then has to
 * choose among several shapes, and the tests compare the kind, fraction, point and normal it
 * reports. A fraction is the share of the way from start to end, so 0 is the start and 1 the end.
 * The helpers build a new world on each call, and the rewind helper must record its history before
 * it moves the tank.
 */
#include "game/trace.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/lag.h"
#include "game/statics.h"
#include "game/world.h"
#include "support/world_fixtures.h"

namespace kr::game {
namespace {

using assets::Point3;

// EXPECT_FLOAT_EQ allows four units in the last place and takes −0 as equal to 0. Against a wanted
// 0 that is next to nothing: a rounding leftover of 1e-8 fails.
void expect_vec_eq(const Point3& got, const Point3& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

const Bounds kUnitBox{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};

// Right, forward, up of a tank turned a quarter to the left: its forward
// axis points along −x.
const RotationMatrix kTurnedLeft{{{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
// Pitched nose-up onto its back end: forward is +z, up is −y.
const RotationMatrix kNoseUp{{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}}};

// A tank whose box is the cube of half size 1 around its position.
Tank cube_tank(EntityId id, const Point3& position,
               const RotationMatrix& rotation = kIdentityRotation) {
    auto params = test::tank_params_named();
    params->layout.bounds_min = kUnitBox.min;
    params->layout.bounds_max = kUnitBox.max;
    update_suspension_rows(*params);
    Tank tank;
    tank.params = params;
    tank.id = id;
    tank.position = position;
    tank.rotation = rotation;
    return tank;
}

// A large horizontal triangle at height z over the origin; its stored
// normal is +z.
StaticCollider floor_triangle(float z) {
    auto mesh = std::make_shared<CollisionMesh>();
    // The corners run so that (12, 0, 0) × (0, 12, 0) points up; the opposite winding would flip
    // the normal. The long edge is the line x + y = 4, so vertical segments near the origin pass
    // well inside.
    mesh->triangles.push_back(
        {Point3{-4.0f, -4.0f, 0.0f}, Point3{8.0f, -4.0f, 0.0f}, Point3{-4.0f, 8.0f, 0.0f}});
    mesh->bounds = {{-4.0f, -4.0f, 0.0f}, {8.0f, 8.0f, 0.0f}};
    return build_static_collider(mesh, test::translation({0.0f, 0.0f, z}));
}

TEST(Trace, SegmentBoxHitCases) {
    struct Case {
        const char* what;
        Point3 start;
        Point3 end;
        std::optional<float> fraction;
        Point3 normal;
    };
    // The slab entered last gives the fraction and the face. In the top case x and y are entered
    // at 0.5 / 1.5 = 1/3 and z at 2 / 4 = 0.5, so the normal is +z. At the corner all three are
    // entered at 1.0 and x keeps the tie. A start inside reverses the direction, (0, 3, 4) / 5,
    // and a zero length has no direction, so it gives (0, 0, −1).
    const Case kCases[] = {
        {"enters the -x face", {-3, 0, 0}, {1, 0, 0}, 0.5f, {-1, 0, 0}},
        {"enters the +y face", {0, 3, 0}, {0, -1, 0}, 0.5f, {0, 1, 0}},
        {"enters the top last of three slabs", {-1.5f, -1.5f, 3}, {0, 0, -1}, 0.5f, {0, 0, 1}},
        {"ends short of the box", {-5, 0, 0}, {-2, 0, 0}, std::nullopt, {}},
        {"passes beside it", {-3, 2, 0}, {3, 2, 0}, std::nullopt, {}},
        {"parallel to a slab, outside it", {-3, 0, 1.5f}, {3, 0, 1.5f}, std::nullopt, {}},
        {"parallel along a face: inclusive", {-3, 1, 0}, {3, 1, 0}, 1.0f / 3.0f, {-1, 0, 0}},
        {"touches the corner only at its end", {-3, -3, -3}, {-1, -1, -1}, 1.0f, {-1, 0, 0}},
        {"starts inside: back along the segment", {0, 0, 0}, {0, 3, 4}, 0.0f, {0, -0.6f, -0.8f}},
        {"zero length inside", {0.5f, 0, 0}, {0.5f, 0, 0}, 0.0f, {0, 0, -1}},
        {"zero length outside", {2, 0, 0}, {2, 0, 0}, std::nullopt, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::optional<BoxHit> hit = segment_box_hit(c.start, c.end, kUnitBox);
        ASSERT_EQ(hit.has_value(), c.fraction.has_value());
        if (hit) {
            EXPECT_FLOAT_EQ(hit->fraction, *c.fraction);
            expect_vec_eq(hit->normal, c.normal);
        }
    }
}

TEST(Trace, SegmentTriangleHitCases) {
    const Triangle tri{Point3{0, 0, 0}, Point3{2, 0, 0}, Point3{0, 2, 0}};
    struct Case {
        const char* what;
        Point3 start;
        Point3 end;
        std::optional<float> fraction;
    };
    // Both faces count: going up from z = −3 to 1, the plane is met at 3 / 4. The point must have
    // x ≥ 0, y ≥ 0 and x + y ≤ 2, edges included, so (1.5, 1.5) is out. A segment lying in the
    // plane has no single crossing and is no hit.
    const Case kCases[] = {
        {"front face", {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, 0.5f},
        {"back face", {0.5f, 0.5f, -3}, {0.5f, 0.5f, 1}, 0.75f},
        {"on an edge: inclusive", {1, 0, 1}, {1, 0, -1}, 0.5f},
        {"beyond the hypotenuse", {1.5f, 1.5f, 1}, {1.5f, 1.5f, -1}, std::nullopt},
        {"left of the triangle", {-0.5f, 0.5f, 1}, {-0.5f, 0.5f, -1}, std::nullopt},
        {"stops above the plane", {0.5f, 0.5f, 2}, {0.5f, 0.5f, 1}, std::nullopt},
        {"starts below and leaves", {0.5f, 0.5f, -1}, {0.5f, 0.5f, -2}, std::nullopt},
        {"in the plane", {-1, 0.5f, 0}, {3, 0.5f, 0}, std::nullopt},
        {"ends on the plane", {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::optional<float> t = segment_triangle_hit(c.start, c.end, tri);
        ASSERT_EQ(t.has_value(), c.fraction.has_value());
        if (t) {
            EXPECT_FLOAT_EQ(*t, *c.fraction);
        }
    }
    // All corners lie on one line, so the edges (1, 1, 0) and (2, 2, 0) have a zero cross product
    // and span no plane. The segment goes straight through the corner (1, 1, 0) and still must not
    // hit.
    const Triangle degenerate{Point3{0, 0, 0}, Point3{1, 1, 0}, Point3{2, 2, 0}};
    EXPECT_FALSE(segment_triangle_hit({1, 1, 1}, {1, 1, -1}, degenerate));
}

TEST(Trace, TankHitUsesThePoseAndTurnsTheNormalBack) {
    // A turned tank's local −y face (its back) faces world +x.
    const Tank turned = cube_tank(1, {10, 0, 0}, kTurnedLeft);
    // The cube's near face is at x = 11, so 3 of the 4 metres are travelled: 0.75. The local
    // normal (0, −1, 0) becomes minus the forward row (−1, 0, 0), which is +x.
    const std::optional<BoxHit> from_behind = segment_tank_hit({14, 0, 0}, {10, 0, 0}, turned);
    ASSERT_TRUE(from_behind);
    EXPECT_FLOAT_EQ(from_behind->fraction, 0.75f);
    expect_vec_eq(from_behind->normal, {1, 0, 0});

    // Zero length inside: (0, 0, −1) of the tank's frame is its up reversed.
    const Tank pitched = cube_tank(1, {0, 0, 5}, kNoseUp);
    const std::optional<BoxHit> inside = segment_tank_hit({0, 0.5f, 5}, {0, 0.5f, 5}, pitched);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->fraction, 0.0f);
    expect_vec_eq(inside->normal, {0, 1, 0});

    // Starting inside: the normal points back along the segment.
    const std::optional<BoxHit> leaving = segment_tank_hit({10, 0, 0}, {10, 0, 4}, turned);
    ASSERT_TRUE(leaving);
    EXPECT_EQ(leaving->fraction, 0.0f);
    expect_vec_eq(leaving->normal, {0, 0, -1});
}

// Terrain, a tank's top face and a static triangle all at z = 0 under a
// vertical segment from z = 10 to z = −10: each alone is met at exactly 0.5.
struct TieWorld {
    bool terrain = false;
    bool tank = false;
    bool statics = false;
};

// The tank's centre is one below zero so that its top face is at z = 0. Two identical triangles
// are added, so a tie between colliders is tested along with the tie between kinds.
World tie_world(const TieWorld& parts) {
    World world;
    if (parts.terrain) {
        world.terrain = test::flat_heightfield();
    }
    if (parts.tank) {
        world.tanks.push_back(cube_tank(7, {0.25f, 0.25f, -1.0f}));
    }
    if (parts.statics) {
        world.statics.push_back(floor_triangle(0.0f));
        world.statics.push_back(floor_triangle(0.0f));
    }
    return world;
}

TEST(Trace, TerrainWinsTieWithTankAndStaticThenTankBeforeStatic) {
    const Point3 start{0.25f, 0.25f, 10.0f};
    const Point3 end{0.25f, 0.25f, -10.0f};
    struct Case {
        const char* what;
        TieWorld parts;
        TraceKind kind;
    };
    const Case kCases[] = {
        {"terrain alone", {true, false, false}, TraceKind::Terrain},
        {"tank alone", {false, true, false}, TraceKind::Tank},
        {"statics alone", {false, false, true}, TraceKind::Static},
        {"all three", {true, true, true}, TraceKind::Terrain},
        {"terrain and static", {true, false, true}, TraceKind::Terrain},
        {"tank and static", {false, true, true}, TraceKind::Tank},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const World world = tie_world(c.parts);
        const TraceHit hit = trace_segment(world, start, end, false, 0, 0.0f);
        EXPECT_EQ(hit.kind, c.kind);
        // Compared exactly, since the order of preference only shows when the fractions are equal
        // to the bit; with a rounding difference the nearer candidate would win instead.
        EXPECT_EQ(hit.fraction, 0.5f);
        expect_vec_eq(hit.point, {0.25f, 0.25f, 0.0f});
        expect_vec_eq(hit.normal, {0, 0, 1});
        if (c.kind == TraceKind::Tank) {
            EXPECT_EQ(hit.tank_id, 7u);
        }
        if (c.kind == TraceKind::Static) {
            EXPECT_EQ(hit.collider_index, 0u) << "the earlier collider keeps a tie";
        }
    }
}

TEST(Trace, NearerCandidateReplacesTheTerrain) {
    World world = tie_world({true, false, false});
    world.statics.push_back(floor_triangle(2.0f));
    world.tanks.push_back(cube_tank(3, {0.25f, 0.25f, 4.0f}));
    world.tanks.push_back(cube_tank(4, {0.25f, 0.25f, 7.0f}));
    // Along the 20 metre drop the terrain is met at 0.5, the triangle at 0.4, the top of tank 3 (z
    // = 5) at 0.25 and that of tank 4 (z = 8) at 0.1. The nearest was added last, so keeping the
    // first hit found would fail.
    const TraceHit hit = trace_segment(world, {0.25f, 0.25f, 10}, {0.25f, 0.25f, -10}, false, 0, 0);
    EXPECT_EQ(hit.kind, TraceKind::Tank);
    EXPECT_EQ(hit.tank_id, 4u);
    EXPECT_FLOAT_EQ(hit.fraction, 0.1f);

    const TraceHit empty = trace_segment(World{}, {0, 0, 10}, {0, 0, -10}, false, 0, 0);
    EXPECT_EQ(empty.kind, TraceKind::None);
}

TEST(Trace, SkipsRemovedAndExcludedTanks) {
    World world;
    world.tanks.push_back(cube_tank(1, {0, 0, 6}));
    world.tanks.push_back(cube_tank(2, {0, 0, 3}));
    world.tanks.push_back(cube_tank(3, {0, 0, 0}));
    world.tanks[0].removed = true;
    const Point3 start{0, 0, 10};
    const Point3 end{0, 0, -10};
    // The tops are at z = 7, 4 and 1 and the segment comes from above, so leaving a tank out
    // uncovers the one below it. The boolean switches the exclusion on, and the id after it names
    // the tank.
    EXPECT_EQ(trace_segment(world, start, end, false, 0, 0).tank_id, 2u);
    EXPECT_EQ(trace_segment(world, start, end, true, 2, 0).tank_id, 3u);
    // The id alone excludes nothing.
    EXPECT_EQ(trace_segment(world, start, end, false, 2, 0).tank_id, 2u);
}

TEST(Trace, OwnedColliderTakesPartOnlyWhileItsObjectIsOn) {
    struct Case {
        const char* what;
        bool object_present;
        bool on;
        bool hit;
    };
    const Case kCases[] = {
        {"object on", true, true, true},
        {"object switched off", true, false, false},
        {"object gone", false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        World world;
        StaticCollider collider = floor_triangle(0.0f);
        collider.owner = 42u;
        world.statics.push_back(collider);
        if (c.object_present) {
            // An object with another id comes first, so the owner has to be found by its id and
            // not by its place in the list.
            MapObject other;
            other.id = 41;
            world.map_objects.push_back(other);
            MapObject object;
            object.id = 42;
            object.on = c.on;
            world.map_objects.push_back(object);
            // A later object with the same id does not count.
            object.on = !c.on;
            world.map_objects.push_back(object);
        }
        const TraceHit hit = trace_segment(world, {0, 0, 1}, {0, 0, -1}, false, 0, 0);
        EXPECT_EQ(hit.kind == TraceKind::Static, c.hit);
    }
}

TEST(Trace, BackFaceOfStaticTriangleReportsNormalTowardStart) {
    World world;
    world.statics.push_back(floor_triangle(5.0f));
    world.statics.push_back(build_static_collider(test::box_mesh({-1, -1, -1}, {1, 1, 1}),
                                                  test::translation({20, 0, 0})));
    const TraceHit from_below = trace_segment(world, {0, 0, 0}, {0, 0, 10}, false, 0, 0);
    ASSERT_EQ(from_below.kind, TraceKind::Static);
    EXPECT_EQ(from_below.collider_index, 0u);
    expect_vec_eq(from_below.normal, {0, 0, -1});

    // Leaving a closed box from inside meets the back of its far wall.
    const TraceHit from_inside =
        trace_segment(world, {20, 0.3f, 0.1f}, {24, 0.3f, 0.1f}, false, 0, 0);
    ASSERT_EQ(from_inside.kind, TraceKind::Static);
    EXPECT_EQ(from_inside.collider_index, 1u);
    // The far wall is at x = 21, one of four metres along, hence 0.25; the near wall at x = 19
    // lies behind the start.
    EXPECT_FLOAT_EQ(from_inside.fraction, 0.25f);
    expect_vec_eq(from_inside.point, {21, 0.3f, 0.1f});
    expect_vec_eq(from_inside.normal, {-1, 0, 0});
}

// A tank that stood at x = 0 turned left until clock 64, then at x = 30
// facing north; the history holds snapshots at 0, 32 and 64, and the clock
// is now 96. A second tank joined after the history was taken.
World rewind_world() {
    World world;
    world.lag.shooter_latency[99] = 5.0f;
    world.tanks.push_back(cube_tank(1, {0, 0, 0}, kTurnedLeft));
    // Recorded while the tank still stands at the origin; moving it first would put the new pose
    // into the history.
    for (std::int64_t t = 0; t <= 64; t += 32) {
        record_lag_snapshot(world.lag, t, world.tanks);
    }
    world.tanks[0].position = {30, 0, 0};
    world.tanks[0].rotation = kIdentityRotation;
    world.tanks.push_back(cube_tank(2, {0, 10, 0}));
    world.clock_ms = 96;
    return world;
}

TEST(Trace, RewindTestsTanksWhereTheyStood) {
    const World world = rewind_world();
    // From the east toward the old place: the turned tank's back faces +x.
    const TraceHit then = trace_segment(world, {4, 0, 0}, {-4, 0, 0}, false, 0, 64.0f);
    // Going 64 back from the clock of 96 asks for time 32, which is in the history. The old cube's
    // face at x = 1 is met after 3 of 8 metres: 0.375.
    ASSERT_EQ(then.kind, TraceKind::Tank);
    EXPECT_EQ(then.tank_id, 1u);
    EXPECT_FLOAT_EQ(then.fraction, 0.375f);
    expect_vec_eq(then.normal, {1, 0, 0});

    // Not rewound, or rewound past the oldest snapshot: the present pose.
    EXPECT_EQ(trace_segment(world, {4, 0, 0}, {-4, 0, 0}, false, 0, 0.0f).kind, TraceKind::None);
    EXPECT_EQ(trace_segment(world, {4, 0, 0}, {-4, 0, 0}, false, 0, -50.0f).kind, TraceKind::None);
    // With a recorded pose the present one is not tried as well.
    EXPECT_EQ(trace_segment(world, {34, 0, 0}, {26, 0, 0}, false, 0, 64.0f).kind, TraceKind::None);
    // 96 − 200 = −104 lies before the oldest snapshot at 0. The tank is then found at x = 30, not
    // at the oldest recorded pose.
    const TraceHit too_old = trace_segment(world, {34, 0, 0}, {26, 0, 0}, false, 0, 200.0f);
    EXPECT_EQ(too_old.kind, TraceKind::Tank);
    EXPECT_EQ(too_old.tank_id, 1u);

    // A tank without a sample is tested where it is now.
    const TraceHit joined = trace_segment(world, {0, 14, 0}, {0, 6, 0}, false, 0, 64.0f);
    EXPECT_EQ(joined.kind, TraceKind::Tank);
    EXPECT_EQ(joined.tank_id, 2u);
}

}  // namespace
}  // namespace kr::game
