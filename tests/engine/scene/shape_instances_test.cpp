/*
 * Checks how world state becomes lists of shapes to draw, with one list for tanks, flags and
 * projectiles and another for map objects. A test fills the world by hand, sets the clock and
 * interpolation that give the drawing time, and then builds the list. Each builder returns two
 * lists of equal length, where an entry of the second gives the material times, or the lighting,
 * of the instance at the same index. Animated poses are read back as node overrides, so expected
 * heights follow from the sequences written into the shape files.
 */
#include "engine/scene/shape_instances.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "support/animated_shapes.h"
#include "support/dts_writer.h"
#include "support/temp_dir.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

using render::DynamicInstance;
using render::IflState;
using Names = std::vector<std::string>;

// The prop's shape with a "codeSeat" node 2 m above its base and the tread
// materials "ltread.ifl" and "rtread.ifl" driven by "LTread" and "RTread"
// (1 s each), and "death1" driving "ltread.ifl" too.
assets::Shape tank_shape(bool right_tread) {
    // Sequences refer to the animated materials by number, 1 for "ltread.ifl" and 2 for
    // "rtread.ifl", so the order in which the materials are added below has to stay as it is.
    assets::Shape s = test::animated_prop_shape();
    s.names.insert(s.names.end(),
                   {"codeSeat", "LTread", "RTread", "death1", "ltread.ifl", "rtread.ifl"});
    s.nodes.push_back({"codeSeat", 0u, test::quat16(0, 0, 0, 32767), {0, 0, 2}});
    s.materials.push_back({"ltread.ifl", 0u, {}, {}});
    s.materials.push_back({"rtread.ifl", 0u, {}, {}});
    s.ifl_materials.push_back({"ltread.ifl", 2, 0, 0, 2});
    s.ifl_materials.push_back({"rtread.ifl", 3, 0, 0, 2});
    // Makes a sequence that drives one animated material and moves no node. As it lasts 1 s, its
    // phase and its time in seconds are the same number.
    const auto driving = [](const char* name, std::uint32_t material) {
        assets::ShapeSequence q;
        q.name = name;
        q.keyframe_count = 2;
        q.duration = 1.0f;
        q.spare_sets[0] = {material};
        return q;
    };
    s.sequences.push_back(driving("LTread", 1));
    // Without the sequence the shape still has the material "rtread.ifl", but nothing to drive it,
    // so no time may be reported for it.
    if (right_tread) {
        s.sequences.push_back(driving("RTread", 2));
    }
    s.sequences.push_back(driving("death1", 1));
    return s;
}

class ShapeInstancesTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::filesystem::create_directories(dir_ / "items");
        // The lamp has an overlay file beside it and the prop has none, which makes the lamp the
        // one that draws two instances.
        for (const char* name : {"prop.dts", "lamp.dts", "lamp.overlay.dts"}) {
            write_shape(name, test::animated_prop_shape());
        }
        write_shape("tank.dts", tank_shape(true));
        write_shape("left_only.dts", tank_shape(false));
        host_.world.game.emplace();
        game().asset_root = dir_.string();
        game().mission_dir = (dir_ / "missions").string();
        game().world.clock_ms = 10000;
        host_.frame.interpolation = 0.0f;  // world time 10 s
    }
    void write_shape(const std::string& name, const assets::Shape& shape) {
        std::ofstream(dir_ / "items" / name, std::ios::binary) << test::write_dts(shape).bytes;
    }
    std::string item(const std::string& name) const { return (dir_ / "items" / name).string(); }
    Game& game() { return *host_.world.game; }

    // The id is the list size plus one, so clearing the list starts again at 1. The returned
    // reference is to the stored object, which lets a test change it afterwards.
    game::MapObject& add_power_up(const std::string& shape, const std::string& kind,
                                  bool on = true) {
        auto params = std::make_shared<game::PowerUpParams>();
        params->shape = "items/" + shape;
        params->kind = kind;
        game::MapObject object;
        object.kind = game::PowerUp{params};
        object.transform = test::translation({1, 2, 3});
        object.id = static_cast<game::EntityId>(game().world.map_objects.size() + 1);
        object.on = on;
        return game().world.map_objects.emplace_back(std::move(object));
    }
    // Puts the tank straight into the world's list, with ids counted from 1 in the order of the
    // calls. The brain uses the prop's shape.
    game::Tank& add_tank(const std::string& shape) {
        auto params = test::tank_params_named();
        params->shape = "items/" + shape;
        params->brain_shape = "items/prop.dts";
        game::Tank tank;
        tank.params = params;
        tank.id = static_cast<game::EntityId>(game().world.tanks.size() + 1);
        tank.position = {10, 20, 30};
        return game().world.tanks.emplace_back(std::move(tank));
    }

    HostContext host_;
};

// Returns the height of the named node in the pose, or -1 if the pose does not move it. The lid's
// heights in these tests run from 1 to 5, so -1 cannot be mistaken for one.
float override_z(const DynamicInstance& instance, const std::string& node) {
    for (const render::NodeOverride& o : instance.overrides) {
        if (o.node == node) {
            return render::at(o.local, 3, 2);
        }
    }
    return -1.0f;
}

TEST(ShapeInstances, NoWorldGivesEmptyLists) {
    const HostContext host;
    // A fresh host context holds no game, and both builders have to cope with that.
    const auto [moving, times] = build_moving_instances(host.world, host.frame);
    const auto [objects, lighting] = build_map_object_instances(host.world, host.frame);
    EXPECT_TRUE(moving.empty() && times.empty() && objects.empty() && lighting.empty());
}

// The prop's "activate" runs its lid from z 1 to z 5 over 2 s and hides the
// glow (0.3); without it the ambient lid stands at z 2 and the glow (0.5)
// shows.
TEST_F(ShapeInstancesTest, ActivationPlaysActivateWithinItsDurationEvenWhileOff) {
    struct Case {
        const char* what;
        std::int64_t activated_ms;
        bool forward;
        bool on;
        bool drawn;
        float lid_z;
    };
    // The clock stands at 10 s. Activated at 9 s, the lid is 1 s into 2 s: 1 + 4 * 0.5 = 3. In
    // reverse, 0.5 s in plays the time 2 - 0.5 = 1.5 s: 1 + 4 * 0.75 = 4. An activation counts
    // from its start up to, but not including, its duration; outside that span the object's own on
    // state decides whether it is drawn.
    const Case cases[] = {
        {"1 s into 2: drawn although off", 9000, true, false, true, 3.0f},
        {"reverse, 0.5 s in: played from 1.5 s", 9500, false, false, true, 4.0f},
        {"at exactly the duration: off, so not drawn", 8000, true, false, false, 0.0f},
        {"at exactly the duration and on: the ambient pose", 8000, true, true, true, 2.0f},
        {"in the future: off, so not drawn", 11000, true, false, false, 0.0f},
        {"in the future and on: the ambient pose", 11000, true, true, true, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game().world.map_objects.clear();
        const game::MapObject& object = add_power_up("prop.dts", "health", c.on);
        // Activations are found by object id, which is 1 in each case because the list was just
        // cleared.
        game().power_up_activations[object.id] = {c.activated_ms, c.forward};
        const auto [instances, lighting] = build_map_object_instances(host_.world, host_.frame);
        ASSERT_EQ(instances.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) {
            continue;
        }
        EXPECT_FLOAT_EQ(override_z(instances[0], "lid"), c.lid_z);
        // Works as a test for the running sequence because none of the activated cases puts the
        // lid at the ambient height of 2.
        const bool activating = c.lid_z != 2.0f;
        EXPECT_EQ(instances[0].shown, activating ? Names{} : Names{"glow"});
        EXPECT_EQ(instances[0].hidden, activating ? Names{"glow"} : Names{});
        EXPECT_EQ(instances[0].model[12], 1.0f);
        EXPECT_EQ(instances[0].model[15], 1.0f);
    }
}

TEST_F(ShapeInstancesTest, OverlaysAndLightKinds) {
    // "AmMo" must match without regard to case, but the whole word has to match: "ammox" and "amm"
    // are treated like other kinds.
    add_power_up("lamp.dts", "AmMo");
    add_power_up("prop.dts", "ammox");
    add_power_up("prop.dts", "amm");
    auto pad_params = std::make_shared<game::BoostParams>();
    pad_params->power_up.shape = "items/prop.dts";
    // One state has a name. State 5 checks that a state without one falls back instead of failing.
    pad_params->state_names[0] = "spin";
    for (const std::uint64_t state : {0u, 5u}) {
        game::Boost pad;
        pad.params = pad_params;
        pad.state = state;
        game::MapObject object;
        object.kind = pad;
        // Gives the ids 10 and 15, clear of the ids 1 to 3 of the power-ups above.
        object.id = 10 + static_cast<game::EntityId>(state);
        game().world.map_objects.push_back(object);
    }
    add_power_up("prop.dts", "ammo", false);  // off: not drawn

    const auto [instances, lighting] = build_map_object_instances(host_.world, host_.frame);
    ASSERT_EQ(instances.size(), 6u);
    ASSERT_EQ(lighting.size(), 6u);
    const std::vector<std::string> shapes{item("lamp.dts"), item("lamp.overlay.dts"),
                                          item("prop.dts"), item("prop.dts"),
                                          item("prop.dts"), item("prop.dts")};
    // The lamp gives two entries: its own with kind 1 and its overlay with kind 0. The two near
    // misses have kind 2 and the two pads kind 3.
    const std::vector<int> kinds{1, 0, 2, 2, 3, 3};
    for (std::size_t i = 0; i < instances.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::filesystem::path(instances[i].shape), std::filesystem::path(shapes[i]));
        EXPECT_EQ(lighting[i].light_kind, kinds[i]);
    }
    // The overlay has to lie exactly on its shape, so the two transforms must be identical.
    EXPECT_EQ(instances[1].model, instances[0].model);
    EXPECT_EQ(lighting[1].material_times, (std::vector<IflState>{{"flame.ifl", 1.0f}}));
    // State 0 plays its state name; state 5 has none and plays "ambient".
    EXPECT_EQ(instances[4].overrides.front().node, "base");
    EXPECT_EQ(instances[5].overrides.front().node, "lid");
}

TEST_F(ShapeInstancesTest, AnObjectThreadStartingInTheFuturePlaysAtZero) {
    game::MapObject& object = add_power_up("prop.dts", "health");
    // It starts at 12 s with the clock at 10 s, so its time would be -2 s. This is held at 0,
    // where the lid is at z 1. An activation in the future is ignored instead, which would have
    // shown the ambient height of 2.
    object.thread = game::ObjectThread{"activate", 12000, 1, 1.0f};
    const auto [instances, lighting] = build_map_object_instances(host_.world, host_.frame);
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_FLOAT_EQ(override_z(instances[0], "lid"), 1.0f);
}

TEST_F(ShapeInstancesTest, FlagsInterpolateUnlessTheyJumpedTenUnits) {
    auto params = std::make_shared<game::FlagParams>();
    params->shape = "items/prop.dts";
    // From 4 units away the flag is drawn halfway, from 6 too, from 13.99
    // (10 or more) where it is now.
    struct Case {
        game::Vec3 before;
        float drawn_x;
    };
    // The flag is now at x = 4. Halfway from 0 is 2 and halfway from -2 is 1; from -9.99 the
    // distance is 13.99, so it counts as a jump and no flag is drawn in between.
    const Case cases[] = {{{0, 0, 0}, 2.0f}, {{-2, 0, 0}, 1.0f}, {{-9.99f, 0, 0}, 4.0f}};
    host_.frame.interpolation = 0.5f;
    game::FlagState flag;
    flag.params = params;
    flag.id = 7;
    flag.position = {4, 0, 0};
    game().world.flags = {flag};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The position at the start of the step is kept under the flag's id.
        game().step_start_flags[7] = cases[i].before;
        const auto [instances, times] = build_moving_instances(host_.world, host_.frame);
        ASSERT_EQ(instances.size(), 1u);
        EXPECT_FLOAT_EQ(instances[0].model[12], cases[i].drawn_x);
        EXPECT_EQ(times[0], (std::vector<IflState>{{"flame.ifl", 1.0f}}));  // ambient, clamped
    }
    // With no start position known, the flag is drawn where it is now.
    game().step_start_flags.clear();
    EXPECT_FLOAT_EQ(build_moving_instances(host_.world, host_.frame).first[0].model[12], 4.0f);
}

TEST_F(ShapeInstancesTest, TankTreadTimesAndTheMountedBrain) {
    add_tank("tank.dts");
    add_tank("left_only.dts");
    add_tank("tank.dts");  // no tread state
    // The third tank gets no state, to show that its treads then report no time instead of a phase
    // of 0.
    for (const game::EntityId id : {1u, 2u}) {
        TreadState state;
        state.tank = id;
        state.rig.left_tread = 1.0f;
        state.rig.right_tread = 1.0f;
        // The phase runs against the scroll: 1 - 0.25 = 0.75 on the left and 1 - 0.5 = 0.5 on the
        // right.
        state.scroll_left = 0.25;  // phase 1 - 0.25 = 0.75
        state.scroll_right = 0.5;
        game().tread_states[id] = state;
    }
    host_.frame.interpolation = 1.0f;
    const auto [instances, times] = build_moving_instances(host_.world, host_.frame);
    // Tanks are at the even indexes and their brains at the odd ones, so the third tank is at 4.
    ASSERT_EQ(instances.size(), 6u);  // each tank followed by its brain
    ASSERT_EQ(times.size(), 6u);
    EXPECT_EQ(times[0], (std::vector<IflState>{{"ltread.ifl", 0.75f}, {"rtread.ifl", 0.5f}}));
    EXPECT_EQ(times[2], (std::vector<IflState>{{"ltread.ifl", 0.75f}}));  // no "RTread"
    EXPECT_TRUE(times[4].empty());                                        // no tread state
    EXPECT_EQ(std::filesystem::path(instances[1].shape), std::filesystem::path(item("prop.dts")));
    // The mounted brain reports no material time, although a flag with the same shape reports one
    // for "flame.ifl".
    EXPECT_TRUE(times[1].empty());
    // The brain sits on the "codeSeat" node, 2 above the tank's base. Index 14 is the z of the
    // position.
    EXPECT_FLOAT_EQ(instances[1].model[14], instances[0].model[14] + 2.0f);

    // Dead with death animation 0: "death1" at the time past the shake.
    game::Tank& dead = game().world.tanks[2];
    dead.destroyed = true;
    dead.death = game::TankDeath{0, 1.0f};
    // The death sequence starts when the shake ends, so 0.25 s past it plays "death1" at 0.25 s.
    // It drives the left tread's material even though this tank has no tread state.
    dead.time_dead = dead.params->fx.corpse_shake_time + 0.25f;
    EXPECT_EQ(build_moving_instances(host_.world, host_.frame).second[4],
              (std::vector<IflState>{{"ltread.ifl", 0.25f}}));
    // A dead tank without a death animation reports no time at all.
    dead.death.reset();
    EXPECT_TRUE(build_moving_instances(host_.world, host_.frame).second[4].empty());
    // An ejected brain is no longer drawn on its tank, which leaves 6 - 1 = 5 instances.
    dead.brain_ejected = true;
    EXPECT_EQ(build_moving_instances(host_.world, host_.frame).first.size(), 5u);
}

TEST_F(ShapeInstancesTest, ProjectilesWithAShapeTurnFromForwardToTheirVelocity) {
    auto params = test::projectile_named();
    // The file was written as prop.dts, so the shape has to be recognised and found whatever the
    // case of its ending. The single override checked below shows that it was really read.
    params->resource = "items/prop.DTS";
    struct Case {
        game::Vec3 velocity;
        game::Vec3 forward;  // the instance's y axis
    };
    // Elements 4 to 6 of the model are its y axis. A velocity of zero keeps the shape's own
    // forward direction. The velocity along -y is a half turn, where a cross product with forward
    // is zero and gives no axis to turn around.
    const Case cases[] = {{{0, 0, 0}, {0, 1, 0}},
                          {{3, 0, 0}, {1, 0, 0}},
                          {{0, -2, 0}, {0, -1, 0}},
                          {{0, 0, 5}, {0, 0, 1}}};
    for (const Case& c : cases) {
        game::Projectile p;
        p.params = params;
        p.velocity = c.velocity;
        p.position = {2, 0, 0};
        game().world.projectiles.push_back(p);
    }
    // A copy that differs just in being removed; the instance count must not include it.
    game::Projectile removed = game().world.projectiles[0];
    removed.removed = true;
    game().world.projectiles.push_back(removed);
    host_.frame.interpolation = 0.5f;
    const auto [instances, times] = build_moving_instances(host_.world, host_.frame);
    ASSERT_EQ(instances.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(instances[i].model[4], cases[i].forward.x, 1e-6f);
        EXPECT_NEAR(instances[i].model[5], cases[i].forward.y, 1e-6f);
        EXPECT_NEAR(instances[i].model[6], cases[i].forward.z, 1e-6f);
        EXPECT_FLOAT_EQ(instances[i].model[12], 1.0f);  // halfway from the origin
        EXPECT_EQ(instances[i].overrides.size(), 1u);   // the first sequence's lid
    }
    // A display shape draws only while the projectile flies.
    params->resource = "sprites/shell.png";
    // The parameters are shared by the projectiles in the world, so this change reaches the one
    // kept below. The resource is now a picture, which leaves the display shape as the one shape
    // to draw.
    params->display_shape = "items/prop.dts";
    game().world.projectiles.resize(1);
    EXPECT_EQ(build_moving_instances(host_.world, host_.frame).first.size(), 1u);
    // Ends the flight of that last projectile, so the display shape has to go although the
    // projectile is still in the list.
    game().world.projectiles[0].state = game::ProjectileExplodedAt{9000};
    EXPECT_TRUE(build_moving_instances(host_.world, host_.frame).first.empty());
}

}  // namespace
}  // namespace kr::engine
