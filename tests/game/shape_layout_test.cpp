/*
 * Checks how a tank's nodes, box and suspension points are laid out, from the built-in defaults or
 * from a shape, and what transforms follow from them. Builder functions make shapes in memory,
 * loaded() passes them through the DTS writer and reader, and the tests compare the results with
 * positions worked out by hand or with the shape's own default pose. Map objects are checked for
 * their direction and muzzle nodes, and the last test covers how a resource name counts as a DTS
 * file.
 */
#include "game/shape_layout.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/shape.h"
#include "game/params.h"
#include "game/tank_params.h"
#include "support/dts_writer.h"
#include "support/expect_near.h"

namespace kr::game {
namespace {

using assets::Point3;
using assets::Shape;
using assets::ShapeNode;
using assets::ShapeSequence;

constexpr float kPi = 3.14159265358979f;

using test::expect_near;

// A Mat4 is indexed by column first: m[3] is the translation and m[0] to m[2] are the axes.
// Swapped indexes would read the constant row 0, 0, 0, 1.
Point3 position(const Mat4& m) {
    return {m[3][0], m[3][1], m[3][2]};
}
// c runs from 0 to 2. Axis 1 is forward, so axis(m, 1) of a muzzle is the barrel's direction.
Point3 axis(const Mat4& m, int c) {
    return {m[c][0], m[c][1], m[c][2]};
}

ShapeSequence sequence(const std::string& name, float duration) {
    ShapeSequence s;
    s.name = name;
    s.keyframe_count = 1;
    s.duration = duration;
    return s;
}

// Through the file and back, so the layout sees what a loaded shape holds.
Shape loaded(Shape shape) {
    // The name list is rebuilt from the nodes and then the sequences, so a test may rename or
    // replace either before calling this.
    shape.names.clear();
    for (const auto& n : shape.nodes) {
        shape.names.push_back(n.name);
    }
    for (const auto& s : shape.sequences) {
        shape.names.push_back(s.name);
    }
    // A fatal ASSERT needs a void function, so a failed read is only recorded here and the caller
    // goes on with an empty Shape. Code that indexes its nodes has to check their count first.
    auto read = assets::read_dts(test::write_dts(shape).bytes);
    EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
    return read.ok() ? *read : Shape{};
}

// A tank with its turret turned a quarter round in the model, a gun, two
// muzzles differing in letter case, three of the eight suspension nodes and
// death sequences 1, 2 and 4.
Shape tank_shape() {
    Shape s;
    const auto quarter_z = test::quat16(0, 0, 23170, 23170);
    const auto none = test::quat16(0, 0, 0, 32767);
    // Parents are indexes into this same list: both muzzles hang from 2, that from 1, and that
    // from the hull at 0. outer_LF has no parent, so its translation is already its place in the
    // model.
    s.nodes = {
        ShapeNode{"hull", std::nullopt, none, {0.0f, 0.0f, 0.5f}},
        ShapeNode{"CODETURRET", 0u, quarter_z, {0.0f, 0.25f, 1.0f}},
        ShapeNode{"codeWeapon", 1u, none, {0.0f, 0.5f, 0.0f}},
        ShapeNode{"codemuzzle", 2u, none, {0.0f, 1.0f, 0.0f}},
        ShapeNode{"codeMuzzle", 2u, none, {0.0f, 2.0f, 0.0f}},
        ShapeNode{"Inner_RF", 0u, none, {0.7f, 0.2f, -0.2f}},
        ShapeNode{"outer_LF", std::nullopt, none, {-0.7f, 0.9f, 0.8f}},
        ShapeNode{"inner_lr", 0u, none, {-0.7f, -0.4f, -0.1f}},
    };
    s.sequences = {sequence("idle", 9.0f), sequence("DEATH1", 1.5f), sequence("death2", 2.25f),
                   sequence("death4", 4.0f)};
    s.bounds = {{-2.0f, -3.0f, 0.1f}, {2.0f, 3.0f, 2.5f}};
    return s;
}

TEST(TankNodeLayout, DefaultLayoutHoldsTheBuiltInTank) {
    const TankNodeLayout layout = default_tank_node_layout();
    struct Node {
        const char* name;
        std::optional<std::uint32_t> parent;
        Point3 translation;
    };
    const Node kNodes[] = {
        {"codeTurret", std::nullopt, {0.0f, 0.2f, 1.47f}},
        {"codeWeapon", 0u, {0.0f, 0.4f, 0.28f}},
        {"codeMuzzle", 1u, {0.0f, 0.5f, 0.0f}},
        {"codeSeat", 0u, {-0.2f, 0.0f, 0.58f}},
        {"codeScrum", std::nullopt, {0.0f, 0.0f, 3.0f}},
    };
    ASSERT_EQ(layout.nodes.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(kNodes[i].name);
        EXPECT_EQ(layout.nodes[i].name, kNodes[i].name);
        EXPECT_EQ(layout.nodes[i].parent, kNodes[i].parent);
        EXPECT_EQ(layout.nodes[i].translation, kNodes[i].translation);
        EXPECT_EQ(layout.nodes[i].rotation, kIdentityMat3);
    }
    EXPECT_EQ(layout.turret_node, 0u);
    EXPECT_EQ(layout.weapon_node, 1u);
    EXPECT_EQ(layout.muzzle_node, 2u);
    EXPECT_EQ(layout.seat_node, 3u);
    EXPECT_EQ(layout.scrum_node, 4u);
    EXPECT_EQ(layout.bounds_min, (Point3{-1.3f, -1.3f, 0.0f}));
    EXPECT_EQ(layout.bounds_max, (Point3{1.3f, 1.3f, 2.6f}));
    EXPECT_EQ(layout.inner_nodes[1], (Point3{0.6f, -0.3f, 0.25f}));
    EXPECT_EQ(layout.inner_nodes[3], (Point3{-0.6f, 0.1f, 0.25f}));
    EXPECT_EQ(layout.outer_nodes[0], (Point3{0.6f, 0.7f, 0.65f}));
    EXPECT_EQ(layout.outer_nodes[2], (Point3{-0.6f, -0.8f, 0.5f}));
}

TEST(TankNodeLayout, DefaultMuzzleSitsAtTheTipOfTheRaisedGun) {
    const TankParams params;
    const TankNodeLayout layout = default_tank_node_layout();
    // The gun's own pitch turns what hangs from it, not its origin, so the position is a plain
    // sum: y is 0.2 + 0.4 and z is 1.47 + 0.28.
    const Mat4 weapon = node_world_transform(layout, 1, 0.0f, 0.0f, params);
    expect_near(position(weapon), {0.0f, 0.6f, 1.75f});

    const Mat4 m = muzzle_transform(layout, 0.0f, 0.0f, params);
    const float phi = 30.0f * kPi / 180.0f;
    // Pitch 0 leaves the gun at its 30 degree centre: y is 0.6 + 0.5 × 0.866 = 1.033 and z is 1.75
    // + 0.25 = 2. The wider tolerance allows for the rounded 1.033.
    expect_near(position(m), {0.0f, 1.033f, 2.0f}, 1e-3f);
    expect_near(position(m), {0.0f, 0.6f + 0.5f * std::cos(phi), 1.75f + 0.5f * std::sin(phi)});
    // The gun's pitched axes.
    expect_near(axis(m, 0), {1.0f, 0.0f, 0.0f});
    expect_near(axis(m, 1), {0.0f, std::cos(phi), std::sin(phi)});
    expect_near(axis(m, 2), {0.0f, -std::sin(phi), std::cos(phi)});
    EXPECT_EQ(m[0][3], 0.0f);
    EXPECT_EQ(m[3][3], 1.0f);
}

TEST(TankNodeLayout, YawTurnsClockwiseAndPitchLowersTheGun) {
    const TankParams params;  // ranges 30 degrees, pitch centre 30
    const TankNodeLayout layout = default_tank_node_layout();
    const float r = kPi / 180.0f;
    struct Case {
        float yaw;
        float pitch;
        float turret_deg;  // clockwise from above
        float gun_deg;     // up from level
    };
    // The turret angle is yaw × 30 and the gun angle is 30 − pitch × 30, so pitch 1 levels the
    // gun, −1 raises it to 60 and 0.5 gives 15.
    const Case kCases[] = {
        {1.0f, 0.0f, 30.0f, 30.0f}, {-1.0f, 0.0f, -30.0f, 30.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, -1.0f, 0.0f, 60.0f}, {0.5f, 0.5f, 15.0f, 15.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        const Mat4 m = muzzle_transform(layout, c.yaw, c.pitch, params);
        const float t = c.turret_deg * r;
        const float g = c.gun_deg * r;
        // Forward from the turret: 0.4 to the gun, 0.5 along the pitched barrel.
        const float reach = 0.4f + 0.5f * std::cos(g);
        // Clockwise from above swings +y towards +x, hence the sine on x. For yaw 1 and pitch 0
        // the reach is 0.833, so x is about 0.417, y 0.921 and z 2.
        expect_near(position(m), {reach * std::sin(t), 0.2f + reach * std::cos(t),
                                  1.47f + 0.28f + 0.5f * std::sin(g)});
        expect_near(axis(m, 1),
                    {std::sin(t) * std::cos(g), std::cos(t) * std::cos(g), std::sin(g)});
    }
}

TEST(TankNodeLayout, MuzzleFallsBackToTheWeaponThenToTheTopFrontOfTheBox) {
    const TankParams params;
    TankNodeLayout layout = default_tank_node_layout();
    layout.muzzle_node.reset();
    const Mat4 weapon = node_world_transform(layout, 1, 0.5f, -0.5f, params);
    // Compared exactly: the fallback must hand back the weapon node's own transform, with nothing
    // added along the barrel.
    EXPECT_EQ(muzzle_transform(layout, 0.5f, -0.5f, params), weapon);

    layout.weapon_node.reset();
    // The box is uneven in x so that its middle, (−1 + 3) / 2 = 1, differs from the origin. The
    // mount is that middle, at the greatest y and z.
    layout.bounds_min = {-1.0f, -2.0f, 0.0f};
    layout.bounds_max = {3.0f, 2.5f, 1.5f};
    const Mat4 fixed = muzzle_transform(layout, 0.0f, 0.0f, params);
    EXPECT_EQ(position(fixed), (Point3{1.0f, 2.5f, 1.5f}));
    const float phi = 30.0f * kPi / 180.0f;
    expect_near(axis(fixed, 1), {0.0f, std::cos(phi), std::sin(phi)});
    // The turret still turns the fixed mount: yaw 1 is 30 degrees clockwise.
    const Mat4 turned = muzzle_transform(layout, 1.0f, 1.0f, params);
    // Pitch 1 levels the gun and leaves a pure yaw: x is sin 30 = 0.5 and y is cos 30. phi fits
    // here because both angles are 30 degrees.
    expect_near(axis(turned, 1), {0.5f, std::cos(phi), 0.0f});
}

TEST(TankNodeLayout, ParentCycleEndsAfterOneNodeMoreThanTheList) {
    const TankParams params;
    TankNodeLayout layout;
    // The two nodes name each other as parent, so a walk without a limit would never end. Capped
    // at three steps for a list of two, it adds 1 + 0 + 1 on x and 10 once on y.
    layout.nodes = {
        {1u, kIdentityMat3, {1.0f, 0.0f, 0.0f}, "a"},
        {0u, kIdentityMat3, {0.0f, 10.0f, 0.0f}, "b"},
    };
    // The chain a, b, a: a counted twice, b once.
    EXPECT_EQ(position(node_world_transform(layout, 0, 0.0f, 0.0f, params)),
              (Point3{2.0f, 10.0f, 0.0f}));
    // A parent outside the list ends the chain.
    layout.nodes[1].parent = 7u;
    EXPECT_EQ(position(node_world_transform(layout, 0, 0.0f, 0.0f, params)),
              (Point3{1.0f, 10.0f, 0.0f}));
    // A node outside the list has no transform to give.
    EXPECT_EQ(node_world_transform(layout, 5, 0.0f, 0.0f, params), kIdentityMat4);
}

TEST(TankNodeLayout, LoadedShapeGivesItsNodesFirstMatchWinning) {
    const Shape shape = loaded(tank_shape());
    ASSERT_EQ(shape.nodes.size(), 8u);
    const TankNodeLayout layout = build_tank_node_layout(shape);

    ASSERT_EQ(layout.nodes.size(), 8u);
    EXPECT_EQ(layout.nodes[1].name, "CODETURRET");
    EXPECT_EQ(layout.nodes[1].parent, 0u);
    EXPECT_EQ(layout.nodes[4].translation, (Point3{0.0f, 2.0f, 0.0f}));
    EXPECT_EQ(layout.turret_node, 1u);
    EXPECT_EQ(layout.weapon_node, 2u);
    EXPECT_EQ(layout.muzzle_node, 3u);  // "codemuzzle" comes before "codeMuzzle"
    EXPECT_EQ(layout.seat_node, std::nullopt);
    EXPECT_EQ(layout.scrum_node, std::nullopt);
    EXPECT_EQ(layout.bounds_min, (Point3{-2.0f, -3.0f, 0.1f}));
    EXPECT_EQ(layout.bounds_max, (Point3{2.0f, 3.0f, 2.5f}));

    // Found suspension nodes sit where the default pose puts them; the rest
    // keep the built-in points.
    const TankNodeLayout fallback = default_tank_node_layout();
    // The hull's z of 0.5 is added to its children: Inner_RF lands at −0.2 + 0.5 = 0.3 and
    // inner_lr at −0.1 + 0.5 = 0.4. Index 0 is RF, 2 is LR and 3 is LF.
    expect_near(layout.inner_nodes[0], {0.7f, 0.2f, 0.3f});
    EXPECT_EQ(layout.inner_nodes[1], fallback.inner_nodes[1]);
    expect_near(layout.inner_nodes[2], {-0.7f, -0.4f, 0.4f});
    EXPECT_EQ(layout.inner_nodes[3], fallback.inner_nodes[3]);
    EXPECT_EQ(layout.outer_nodes[0], fallback.outer_nodes[0]);
    expect_near(layout.outer_nodes[3], {-0.7f, 0.9f, 0.8f});

    // With the gun level and the turret unturned the chain is the shape's own
    // default pose: the turret's quarter turn carries the muzzle to +x.
    TankParams level;
    // The default centre of 30 degrees would pitch the gun and take the chain away from the
    // shape's pose.
    level.turret_pitch_center = 0.0f;
    const auto pose = assets::shape_default_node_transforms(shape);
    const Mat4 m = muzzle_transform(layout, 0.0f, 0.0f, level);
    expect_near(position(m), {pose[3][0][3], pose[3][1][3], pose[3][2][3]});
    // Hull and turret add up to (0, 0.25, 1.5), and the quarter turn sends the forward offsets 0.5
    // + 1 along x instead of y. The looser tolerance leaves room for the rounding of the 16-bit
    // quaternion.
    expect_near(position(m), {1.5f, 0.25f, 1.5f}, 1e-4f);
}

TEST(TankNodeLayout, EmptyBoxOnAnyOneAxisKeepsTheDefaultBox) {
    const TankNodeLayout fallback = default_tank_node_layout();
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        Shape shape;
        shape.bounds = {{-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
        float* lo[] = {&shape.bounds.min.x, &shape.bounds.min.y, &shape.bounds.min.z};
        *lo[a] = 5.0f;
        const TankNodeLayout layout = build_tank_node_layout(shape);
        EXPECT_EQ(layout.bounds_min, fallback.bounds_min);
        EXPECT_EQ(layout.bounds_max, fallback.bounds_max);
        // The nodes do not fall back with the box: a shape without nodes gives an empty list, not
        // the built-in one.
        EXPECT_TRUE(layout.nodes.empty());
        EXPECT_EQ(layout.muzzle_node, std::nullopt);
        const MapObjectShapeInfo info = find_direction_nodes(shape);
        EXPECT_EQ(info.bounds_min, (Point3{-1.0f, -1.0f, 0.0f}));
        EXPECT_EQ(info.bounds_max, (Point3{1.0f, 1.0f, 2.0f}));
    }
}

TEST(TankNodeLayout, DeathSequencesStopAtTheFirstGap) {
    TankParams params;
    // Travel is this range times a point's height above the box bottom at 0.1: 0.2 × 0.2 = 0.04
    // for the shape's node at 0.3, and 0.2 × 0.15 = 0.03 for the built-in point at 0.25.
    params.suspension_range = 0.2f;
    find_death_sequences(params, loaded(tank_shape()));
    EXPECT_EQ(params.death_times, (std::vector<float>{1.5f, 2.25f}));
    EXPECT_EQ(params.layout.muzzle_node, 3u);
    // The suspension rows follow the new box bottom and points.
    EXPECT_NEAR(params.inner_travel[0], 0.2f * (0.3f - 0.1f), 1e-6f);
    EXPECT_NEAR(params.inner_travel[1], 0.2f * (0.25f - 0.1f), 1e-6f);

    Shape no_first = tank_shape();
    // params still holds two times from the call above, so an empty result shows that a call
    // replaces the list and does not append to it.
    no_first.sequences = {sequence("death2", 2.0f), sequence("death3", 3.0f)};
    find_death_sequences(params, loaded(no_first));
    EXPECT_TRUE(params.death_times.empty());

    Shape all = tank_shape();
    // The order in the file does not matter, the first of two sequences with one name wins (1.0,
    // not 9.0), and the list ends at death4, so death5 adds nothing.
    all.sequences = {sequence("death3", 3.0f), sequence("Death1", 1.0f), sequence("death2", 2.0f),
                     sequence("death4", 4.0f), sequence("death1", 9.0f), sequence("death5", 5.0f)};
    find_death_sequences(params, loaded(all));
    EXPECT_EQ(params.death_times, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

// A map object whose "direction" node hangs two levels below a turned root;
// "spin" turns the root, "still" only moves another node.
Shape map_object_shape() {
    Shape s;
    const auto none = test::quat16(0, 0, 0, 32767);
    // Direction has node 4 as its parent, which comes later in the list, so a single pass in list
    // order would reach the child before its parent had a transform.
    s.nodes = {
        ShapeNode{"base", std::nullopt, test::quat16(0, 0, 12540, 30273), {1.0f, 2.0f, 0.0f}},
        ShapeNode{"Direction", 4u, test::quat16(3000, 0, 0, 32000), {0.0f, 1.0f, 0.5f}},
        ShapeNode{"MuzzleNode", 1u, none, {0.0f, 0.5f, 0.0f}},
        ShapeNode{"lid", 0u, none, {0.0f, 0.0f, 1.0f}},
        ShapeNode{"arm", 0u, test::quat16(1234, -4321, 2000, 31000), {0.3f, 0.7f, 0.1f}},
    };
    // One key per pool is enough: "spin" takes the rotation for node 0 and "still" the translation
    // for node 3.
    s.node_rotations = {test::quat16(0, 0, 23170, 23170)};
    s.node_translations = {{0.0f, 0.0f, 2.0f}};
    ShapeSequence spin = sequence("spin", 1.0f);
    spin.rotation_set = {0};
    ShapeSequence still = sequence("still", 1.0f);
    still.translation_set = {3};
    // "still" stands before "spin", so keeping merely the first sequence would fail the test.
    // "empty" moves no node at all.
    s.sequences = {still, spin, sequence("empty", 0.5f)};
    s.bounds = {{-4.0f, -2.0f, -1.0f}, {4.0f, 6.0f, 3.0f}};
    return s;
}

TEST(MapObjectShapeInfo, DirectionNodeIsKeptOnlyForSequencesThatMoveIt) {
    const Shape shape = loaded(map_object_shape());
    const MapObjectShapeInfo info = find_direction_nodes(shape);
    const auto pose = assets::shape_default_node_transforms(shape);

    ASSERT_TRUE(info.direction.has_value());
    EXPECT_EQ(*info.direction, pack_transform_columns(pose[1]));
    EXPECT_EQ((*info.direction)[3][3], 1.0f);
    EXPECT_EQ((*info.direction)[1][3], 0.0f);

    // "still" leaves the node where it was, but its pose is composed from the
    // node up and rounds differently from the default pose: rounding alone
    // must not count as a move.
    const auto still = assets::pose_shape_at_sequence_frame(shape, "still", 0);
    ASSERT_TRUE(still.has_value());
    // This guards the premise of the test: if both poses were equal bit for bit, the absence of
    // "still" below would say nothing about rounding.
    EXPECT_NE(pack_transform_columns((*still)[1]), *info.direction);

    ASSERT_EQ(info.direction_by_sequence.size(), 1u);
    EXPECT_EQ(info.direction_by_sequence[0].first, "spin");
    const auto spun = assets::pose_shape_at_sequence_frame(shape, "spin", 0);
    ASSERT_TRUE(spun.has_value());
    EXPECT_EQ(info.direction_by_sequence[0].second, pack_transform_columns((*spun)[1]));

    EXPECT_TRUE(info.has_muzzle_node);
    expect_near(info.muzzle_node_position, {pose[2][0][3], pose[2][1][3], pose[2][2][3]});
    EXPECT_EQ(info.bounds_min, (Point3{-4.0f, -2.0f, -1.0f}));
    // x and y are halved while z is kept: −4 becomes −2 and 6 becomes 3, but −1 and 3 stay.
    EXPECT_EQ(info.half_bounds_min, (Point3{-2.0f, -1.0f, -1.0f}));
    EXPECT_EQ(info.half_bounds_max, (Point3{2.0f, 3.0f, 3.0f}));
    EXPECT_EQ(info.collision_mesh, nullptr);
}

TEST(MapObjectShapeInfo, ShapeWithoutNamedNodesHasNoDirectionOrMuzzle) {
    Shape shape = map_object_shape();
    // Names have to match in full, so "muzzle" does not stand in for "MuzzleNode".
    shape.nodes[1].name = "pointer";
    shape.nodes[2].name = "muzzle";
    const MapObjectShapeInfo info = find_direction_nodes(loaded(shape));
    EXPECT_FALSE(info.direction.has_value());
    EXPECT_TRUE(info.direction_by_sequence.empty());
    EXPECT_FALSE(info.has_muzzle_node);
    EXPECT_EQ(info.muzzle_node_position, (Point3{}));
}

TEST(MapObjectShapeInfo, ColumnsAreTheRowsOfTheShapePose) {
    // Row r, column c goes to [c][r]: the 4 that ends the first row lands at [3][0], and 0, 0, 0,
    // 1 is filled in as the fourth component of the columns.
    const assets::NodeTransform t{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
    const Mat4 want{{{1, 5, 9, 0}, {2, 6, 10, 0}, {3, 7, 11, 0}, {4, 8, 12, 1}}};
    EXPECT_EQ(pack_transform_columns(t), want);
}

TEST(ShapeIsDts, NeedsAtLeastFourCharactersEndingInDts) {
    struct Case {
        const char* resource;
        bool dts;
    };
    // ".dTs" shows that the bare suffix is enough, four characters with no stem. The trailing
    // space in "rock.dts " rules that name out, so the end is compared as it stands.
    const Case kCases[] = {
        {"rock.dts", true}, {"ROCK.DTS", true},  {".dTs", true},       {"dts", false},
        {"", false},        {"rock.png", false}, {"rock.dts ", false}, {"rockdts", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.resource);
        ProjectileParams p;
        p.resource = c.resource;
        EXPECT_EQ(shape_is_dts(p), c.dts);
    }
}

}  // namespace
}  // namespace kr::game
