/*
 * Checks how a tank becomes something to draw: a pose blended between two simulation steps, its
 * matrix, and overrides for the turret, gun, wheels, recoil and death. The fixture holds a world
 * with one tank and a shape; a test changes the tank, the game's per-tank maps or the shape, then
 * calls interpolated_tank_pose directly or through posed(). Several tests run a table of rows on
 * one fixture, so a row must overwrite or clear what the row before it left. Alpha runs from the
 * previous step (0) to the last one (1).
 */
#include "engine/scene/tank_pose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/quaternion.h"
#include "platform/ascii.h"
#include "render/pose.h"
#include "support/tank_shapes.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

struct TankPoseTest : ::testing::Test {
    Game game;
    game::EntityId id = 0;
    std::shared_ptr<game::TankParams> params = test::tank_params_named();
    assets::Shape shape = test::tank_shape();

    void SetUp() override {
        game.world = game::new_world(std::nullopt);
        id = game::add_tank(game.world, params, {0, 0, 0}, game::kIdentityRotation);
        // With the last shot at 0 this leaves 10 s since firing, far past the 0.25 s "fire"
        // sequence, so tests that set no shot get no recoil pose.
        game.world.clock_ms = 10000;
        tank().last_shot_ms = 0;  // long ago
    }
    game::Tank& tank() { return *game::find_tank(game.world, id); }

    // The model is assigned first because pose_tank may change it: interpolated_tank_pose never
    // sees the shape, so a model that follows a shape's node, as in the death test, can only come
    // from pose_tank. Assigning it afterwards would erase that change.
    render::DynamicInstance posed(float alpha) {
        render::DynamicInstance instance;
        instance.model = pose_matrix(interpolated_tank_pose(game, tank(), alpha));
        pose_tank(game, tank(), alpha, shape, instance);
        return instance;
    }
};

// Returns the first override whose name matches exactly, case included, or null. The pointer leads
// into the instance's own vector, so the instance must outlive it; a temporary instance will do
// only for a null check in the same expression.
const render::NodeOverride* find_override(const render::DynamicInstance& instance,
                                          std::string_view node) {
    const auto it = std::find_if(instance.overrides.begin(), instance.overrides.end(),
                                 [&](const render::NodeOverride& o) { return o.node == node; });
    return it == instance.overrides.end() ? nullptr : &*it;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return equals_ignore_ascii_case(n, name); });
}

void expect_axes(const game::RotationMatrix& got, const game::RotationMatrix& want) {
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5f) << "axis " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5f) << "axis " << i;
        EXPECT_NEAR(got[i].z, want[i].z, 1e-5f) << "axis " << i;
    }
}

TEST_F(TankPoseTest, TheDrawnPoseBlendsTheLastTwoStepsUnlessTheTankJumped) {
    struct Case {
        const char* what;
        std::optional<TankPose> previous;
        game::Vec3 position;
        float yaw;  // now, degrees
        float alpha;
        game::Vec3 want_position;
        float want_yaw;
    };
    // Halfway from x 0 to 2 is 0 + 0.5 × 2 = 1, with yaw 45. The two long moves pin the jump
    // limit: 10 units shows the current pose even at alpha 0, while 9.99 still blends and so shows
    // the old place.
    const Case kCases[] = {
        {"alpha 0: the previous step",
         TankPose{{0, 0, 0}, test::yaw_rotation(0)},
         {2, 0, 0},
         90,
         0.0f,
         {0, 0, 0},
         0},
        {"alpha 1: the last step",
         TankPose{{0, 0, 0}, test::yaw_rotation(0)},
         {2, 0, 0},
         90,
         1.0f,
         {2, 0, 0},
         90},
        {"halfway", TankPose{{0, 0, 0}, test::yaw_rotation(0)}, {2, 0, 0}, 90, 0.5f, {1, 0, 0}, 45},
        // 170° to −170° is 20° through 180°, not 340° through 0°.
        {"the short arc",
         TankPose{{0, 0, 0}, test::yaw_rotation(170)},
         {0, 0, 0},
         -170,
         0.5f,
         {0, 0, 0},
         180},
        {"a jump of 10 units",
         TankPose{{0, 0, 0}, test::yaw_rotation(0)},
         {10, 0, 0},
         90,
         0.0f,
         {10, 0, 0},
         90},
        {"just under 10 units",
         TankPose{{0, 0, 0}, test::yaw_rotation(0)},
         {9.99f, 0, 0},
         0,
         0.0f,
         {0, 0, 0},
         0},
        {"no previous step", std::nullopt, {3, 4, 5}, 30, 0.0f, {3, 4, 5}, 30},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Without this the row with no previous step would find the entry of the row before it.
        // From there to (3, 4, 5) is about 7.1 units, too short to count as a jump, so the pose
        // would blend.
        game.step_start_transforms.clear();
        if (c.previous) {
            game.step_start_transforms[id] = *c.previous;
        }
        tank().position = c.position;
        tank().rotation = test::yaw_rotation(c.yaw);
        const DrawnPose pose = interpolated_tank_pose(game, tank(), c.alpha);
        EXPECT_NEAR(pose.position.x, c.want_position.x, 1e-5f);
        EXPECT_NEAR(pose.position.y, c.want_position.y, 1e-5f);
        EXPECT_NEAR(pose.position.z, c.want_position.z, 1e-5f);
        expect_axes(pose.rotation, test::yaw_rotation(c.want_yaw));
    }
}

TEST_F(TankPoseTest, ThePredictionsCorrectionMovesAndTurnsTheDrawnTankAboutTheWorldAxes) {
    tank().position = {5, 0, 0};
    tank().rotation = test::yaw_rotation(30);
    // A quaternion holds half the angle, so the sine and cosine of 45° make a quarter turn about
    // z. Added to the tank's yaw of 30° that gives the 120° expected below.
    const game::Quaternion quarter{0, 0, std::sin(45 * kDegree), std::cos(45 * kDegree)};
    game.display_offsets[id] = {{0, 0, 1}, quarter};
    const DrawnPose pose = interpolated_tank_pose(game, tank(), 0.3f);
    // The turn leaves the place alone: x stays 5 and only the offset's z is added. A turn about
    // the world origin would have swung the tank to y 5.
    EXPECT_EQ(pose.position, (game::Vec3{5, 0, 1}));
    expect_axes(pose.rotation, test::yaw_rotation(120));

    // The drawn pose as a matrix: the right, forward and up axes, then the
    // position.
    const render::Mat4 m = pose_matrix(pose);
    // render::at takes the row first: rows 0 to 2 are the axes and row 3 is the position, with a
    // last column of 0, 0, 0, 1.
    EXPECT_FLOAT_EQ(render::at(m, 1, 0), pose.rotation[1].x);
    EXPECT_FLOAT_EQ(render::at(m, 2, 2), pose.rotation[2].z);
    EXPECT_EQ(render::at(m, 3, 2), 1.0f);
    EXPECT_EQ(render::at(m, 3, 3), 1.0f);
    EXPECT_EQ(render::at(m, 0, 3), 0.0f);
}

TEST_F(TankPoseTest, TheAimTurnsTheTurretAboutZAndPitchesTheGunAboutX) {
    struct Case {
        // Aim values are fractions of the ranges, not angles. For (0.5, −1) the turret turns by
        // −30 × 0.5 = −15° and the gun pitches by 30 − 30 × −1 = 60°.
        float aim_x, aim_y;
        float turret_degrees, gun_degrees;
    };
    // Ranges and pitch centre 30: x turns by −30 x, y pitches by 30 − 30 y.
    const Case kCases[] = {
        {1, 0, -30, 30},
        {-1, 0, 30, 30},
        {0, 1, 0, 0},
        {0.5f, -1, -15, 60},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.aim_x);
        tank().turret_yaw = c.aim_x;
        tank().gun_pitch = c.aim_y;
        const render::DynamicInstance instance = posed(1.0f);
        const render::NodeOverride* turret = find_override(instance, "codeTurret");
        const render::NodeOverride* gun = find_override(instance, "codeWeapon");
        ASSERT_TRUE(turret && gun);
        const float t = c.turret_degrees * kDegree, g = c.gun_degrees * kDegree;
        // Row 0 is the turned x axis, so a positive angle swings it towards y, counter-clockwise
        // seen from above. An aim x of 1 gives −30° and so turns the turret to the right.
        EXPECT_NEAR(render::at(turret->local, 0, 0), std::cos(t), 1e-5f);
        EXPECT_NEAR(render::at(turret->local, 0, 1), std::sin(t), 1e-5f);
        EXPECT_NEAR(render::at(turret->local, 1, 0), -std::sin(t), 1e-5f);
        EXPECT_NEAR(render::at(turret->local, 3, 2), 1.0f, 1e-6f);  // its rest place
        EXPECT_NEAR(render::at(gun->local, 1, 1), std::cos(g), 1e-5f);
        EXPECT_NEAR(render::at(gun->local, 1, 2), std::sin(g), 1e-5f);
        EXPECT_NEAR(render::at(gun->local, 2, 1), -std::sin(g), 1e-5f);
        EXPECT_NEAR(render::at(gun->local, 3, 1), 0.5f, 1e-6f);
    }
}

TEST_F(TankPoseTest, WheelsTurnByTheirSidesRolledDistanceOverTheirRadius) {
    // No tread state: no wheel overrides.
    EXPECT_EQ(find_override(posed(1.0f), "inner_RF_rot"), nullptr);

    TreadState tread{id, measure_tread_rig(shape), 1.0, -0.5, 0.5f, 0.0f};
    game.tread_states[id] = tread;
    struct Case {
        // At 0.5 an outer left wheel has 1.25 / 0.4 = 3.125. Alpha 2 counts as 1: the angle is 1 /
        // 0.5 = 2, where an unclamped alpha would give 0.5 / 0.5 = 1. The letter after the
        // underscore is the side; the right side's distance is −0.5 at either end of the step.
        float alpha;
        std::string_view node;
        float angle;
    };
    // Inner radius 0.5, outer 0.4; the left side 1 + (1 − α) × 0.5.
    const Case kCases[] = {
        {1.0f, "inner_LR_rot", 2.0f},   {1.0f, "inner_RF_rot", -1.0f},
        {0.0f, "inner_LF_rot", 3.0f},   {0.0f, "outer_RR_rot", -1.25f},
        {0.5f, "outer_LF_rot", 3.125f}, {2.0f, "inner_LR_rot", 2.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.node);
        SCOPED_TRACE(c.alpha);
        const render::DynamicInstance instance = posed(c.alpha);
        const render::NodeOverride* wheel = find_override(instance, c.node);
        ASSERT_NE(wheel, nullptr);
        // The wheel spins in place: its translation has to equal the shape's rest transform, and
        // the rest of the matrix is a pure turn about x.
        const std::optional<render::Mat4> rest = render::node_rest_transform(shape, c.node);
        ASSERT_TRUE(rest);
        const render::Mat4 want{1,
                                0,
                                0,
                                0,
                                0,
                                std::cos(c.angle),
                                std::sin(c.angle),
                                0,
                                0,
                                -std::sin(c.angle),
                                std::cos(c.angle),
                                0,
                                render::at(*rest, 3, 0),
                                render::at(*rest, 3, 1),
                                render::at(*rest, 3, 2),
                                1};
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_NEAR(wheel->local[i], want[i], 1e-5f) << i;
        }
    }
}

TEST_F(TankPoseTest, MissingNodesGetNoOverrides) {
    // The rig is measured while the shape still has its nodes and stays in use after one is
    // renamed, so posing has to cope with a rig that was measured with a wheel the shape now
    // lacks.
    game.tread_states[id] = TreadState{id, measure_tread_rig(shape), 1.0, 1.0};
    for (const char* node : {"codeTurret", "codeWeapon", "inner_RF_rot", "outer_LR_rot"}) {
        SCOPED_TRACE(node);
        // Each round needs a fresh shape, or the nodes renamed earlier would stay gone and the
        // count would fall below 9.
        shape = test::tank_shape();
        for (assets::ShapeNode& n : shape.nodes) {
            if (n.name == node) {
                n.name = "gone";
            }
        }
        const render::DynamicInstance instance = posed(1.0f);
        EXPECT_EQ(find_override(instance, node), nullptr);
        EXPECT_EQ(instance.overrides.size(), 9u);  // two aim and eight wheel overrides, one gone
    }
}

TEST_F(TankPoseTest, FiringShowsTheFlashUpToTheDurationAndPosesTheRecoilAStepLonger) {
    struct Case {
        std::int64_t since_ms;
        float alpha;
        int flash;                      // 1 shown, -1 hidden, 0 left alone
        std::optional<float> barrel_y;  // the fire pose's barrel place, when posed
    };
    // "fire" lasts 0.25 s; its barrel runs from y 0.1 (key 0) to 0.4 and its
    // flash from shown to hidden.
    const Case kCases[] = {
        {0, 1.0f, 1, 0.1f},
        {0, 0.0f, 1, 0.1f},  // sampled at max(−0.032, 0)
        {200, 1.0f, 1, 0.1f + 0.3f * 0.8f},
        {250, 1.0f, -1, 0.4f},  // the duration itself
        {260, 1.0f, 0, std::nullopt},
        {260, 0.0f, 0, 0.1f + 0.3f * (0.228f / 0.25f)},  // 0.228 s at the frame's time
        {290, 0.0f, 0, std::nullopt},
        {-20, 1.0f, 0, 0.1f},
    };
    // A step is 32 ms, and the pose is sampled at the shot's age less (1 − alpha) steps. At 290 ms
    // and alpha 0 that is 0.258 s, past the end, so there is no pose; at 260 ms it is 0.228 s,
    // with the barrel at about 0.374. The flash goes by the age alone, so at 260 ms it is left
    // alone at either alpha.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.since_ms);
        SCOPED_TRACE(c.alpha);
        tank().last_shot_ms = game.world.clock_ms - c.since_ms;
        const render::DynamicInstance instance = posed(c.alpha);
        // Together the two checks tell three states apart: for flash 0 both must be false, so the
        // node is in neither list.
        EXPECT_EQ(contains(instance.shown, "flash"), c.flash == 1);
        EXPECT_EQ(contains(instance.hidden, "flash"), c.flash == -1);
        const render::NodeOverride* barrel = find_override(instance, "barrel");
        ASSERT_EQ(barrel != nullptr, c.barrel_y.has_value());
        if (barrel != nullptr) {
            EXPECT_NEAR(render::at(barrel->local, 3, 1), *c.barrel_y, 1e-4f);
        }
        // The aim's own override of the gun stays the only one.
        EXPECT_EQ(
            std::count_if(instance.overrides.begin(), instance.overrides.end(),
                          [](const render::NodeOverride& o) { return o.node == "codeWeapon"; }),
            1);
    }
}

// Follows a destroyed tank through its stages: time_dead below 3 s shakes it, and after that it
// either rests or plays the animation chosen by death.
TEST_F(TankPoseTest, ACorpseShakesWithItsTurretThenPlaysItsDeathWithoutIt) {
    tank().destroyed = true;
    tank().turret_yaw = 1.0f;
    const render::Mat4 still = pose_matrix(interpolated_tank_pose(game, tank(), 1.0f));

    // Shaking (3 s by default): the rotation moves, the place stays, the
    // turret keeps its aim.
    tank().time_dead = 1.0f;
    const render::DynamicInstance shaking = posed(1.0f);
    EXPECT_NE(shaking.model, still);
    EXPECT_EQ(render::at(shaking.model, 3, 0), render::at(still, 3, 0));
    EXPECT_EQ(render::at(shaking.model, 3, 2), render::at(still, 3, 2));
    EXPECT_NE(find_override(shaking, "codeTurret"), nullptr);

    // Past it without a death animation: posed like a live tank.
    tank().time_dead = 4.0f;
    const render::DynamicInstance plain = posed(1.0f);
    EXPECT_EQ(plain.model, still);
    EXPECT_NE(find_override(plain, "codeTurret"), nullptr);

    // With death animation 0: "death1" at 1 s after the shake, its pose
    // alone, and the whole tank follows "codeFlip" (a quarter about y).
    tank().death = game::TankDeath{0, 1.0f};
    const render::DynamicInstance dying = posed(1.0f);
    EXPECT_EQ(find_override(dying, "codeTurret"), nullptr);
    EXPECT_NE(find_override(dying, "codeFlip"), nullptr);
    const std::optional<render::Mat4> flip = render::node_chain_transform(
        shape, render::pose_shape_sequence(shape, "death1", 1.0f), "codeFlip");
    ASSERT_TRUE(flip);
    // A quarter turn about y carries the x axis onto z, so this entry is 1 or −1. The check rules
    // out a flip close to identity, with which the comparison below would pass even if the model
    // never changed.
    EXPECT_GT(std::abs(render::at(*flip, 0, 2)), 0.99f);
    const render::Mat4 want = render::multiply(still, *flip);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(dying.model[i], want[i], 1e-5f) << i;
    }

    // A shape without "tankall" plays the sequence where the tank stands.
    for (assets::ShapeNode& n : shape.nodes) {
        // Only the motion of the whole tank hangs on this node: the model stays put without it,
        // while the sequence's own overrides, such as codeFlip, remain.
        if (n.name == "tankall") {
            n.name = "hullroot";
        }
    }
    const render::DynamicInstance unflipped = posed(1.0f);
    EXPECT_EQ(unflipped.model, still);
    EXPECT_NE(find_override(unflipped, "codeFlip"), nullptr);
}

}  // namespace
}  // namespace kr::engine
