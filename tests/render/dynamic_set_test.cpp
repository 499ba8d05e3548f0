/*
 * Follows instances through build_dynamic_instances into a DynamicSet: grouped into batches by
 * shape, given a block of pose matrices each, and in set 0 turned into shadow casters with the
 * terrain cells they cover. A fake shape source with fixed counts lets the offsets be worked out
 * by hand, and its logs show which loads and posings took place. The shape map is passed to each
 * build and carries what is known of a shape from one frame to the next. The last tests enter
 * through the effects and through a real shape file.
 */
#include "render/dynamic_set.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/dts_writer.h"
#include "support/recording_shape_host.h"
#include "support/render_shapes.h"
#include "support/temp_dir.h"

namespace kr::render {
namespace {

// The offset sits in elements 12 to 14, from which the set's positions are expected to come.
Mat4 translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// Shapes of three objects and five nodes (rest pose of 3 + 5 + 1
// matrices), with a shadow mesh; "broken.dts" does not load. Records every
// load and every posing call.
struct FakeShapes : DynamicShapes {
    // Both logs keep the order of the calls and any repeats, so comparing a whole list also
    // catches a call too many.
    std::vector<std::filesystem::path> loads;
    std::vector<std::filesystem::path> posed;
    std::optional<DynamicShapeInfo> load_shape(const std::filesystem::path& path) override {
        // Logged before the name is checked, so that a failed attempt counts as a load too.
        loads.push_back(path);
        if (path.filename() == "broken.dts") {
            return std::nullopt;
        }
        DynamicShapeInfo info;
        // The counts must agree with the nine matrices returned below: 3 + 5 + 1.
        info.object_count = 3;
        info.node_count = 5;
        info.shadow_first_index = 0;
        info.shadow_end_index = 6;
        // With both sizes at 1 the shadow box reaches 1 to each side of the instance.
        info.radius = 1.0f;
        info.half_diagonal = 1.0f;
        return info;
    }
    std::vector<Mat4> rest_pose(const std::filesystem::path&) override {
        return std::vector<Mat4>(9, translation(0, 0, 0));
    }
    // The matrices differ from those of the rest pose, and the call is logged, so a test can tell
    // whether an instance was posed.
    std::vector<Mat4> pose_nodes(const std::filesystem::path& path, const DynamicInstance&,
                                 const InstanceState&) override {
        posed.push_back(path);
        return std::vector<Mat4>(9, translation(1, 1, 1));
    }
};

// Flat ground at height 0 under an 8 x 8 cell window at the origin.
struct FlatGround {
    assets::TerrainFile terrain;
    DynamicShadowInputs inputs;
    FlatGround() {
        // A shift of 3 means 8 cells to a side, hence the 64 heights.
        terrain.block_shift = 3;
        terrain.heights.assign(64, 0);
        inputs.shadows = 1;
        inputs.shadow_detail = 1.0f;
        // Points up towards the sun; the shadow falls the opposite way, along (0, 0, -1).
        inputs.sun_dir = {0.0f, 0.0f, 1.0f};
        // The inputs point into this object, so it must live as long as they are used. The
        // temporary in FlatGround().inputs lasts until the end of the statement, which covers the
        // build call. Inputs taken from a copy would still point at the first object's terrain.
        inputs.terrain = &terrain;
        inputs.terrain_origin = 0.0f;
        inputs.square_size = 1.0f;
        inputs.cells_per_row = 8;
    }
};

DynamicInstance instance_of(const char* shape, const Mat4& model = translation(0, 0, 0)) {
    DynamicInstance i;
    i.shape = shape;
    i.model = model;
    return i;
}

TEST(DynamicSet, GroupsInstancesByShapeInOrderOfFirstSight) {
    FakeShapes shapes;
    DynamicShapeMap map;
    DynamicSet set;
    const std::vector<DynamicInstance> instances = {instance_of("a.dts", translation(1, 0, 0)),
                                                    instance_of("b.dts", translation(2, 0, 0)),
                                                    instance_of("a.dts", translation(3, 0, 0))};
    build_dynamic_instances(set, 0, instances, {}, map, shapes, FlatGround().inputs);
    // Batches are half-open ranges over the regrouped instances: both of a.dts come first, as 0 to
    // 2, although b.dts stood between them in the input.
    EXPECT_EQ(set.batches, (std::vector<DynamicBatch>{{"a.dts", 0, 2}, {"b.dts", 2, 3}}));
    EXPECT_EQ(set.positions, (std::vector<Vec3>{{1, 0, 0}, {3, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(set.transforms[1], translation(3, 0, 0));
    EXPECT_EQ(shapes.loads, (std::vector<std::filesystem::path>{"a.dts", "b.dts"}));
    // Each block holds 3 + 5 + 1 matrices: the second instance starts at 9.
    ASSERT_EQ(set.instances.size(), 3u);
    // The block starts at 9, its node matrices at 9 + 3 = 12 and its last matrix is at 12 + 5 =
    // 17. The second number is a caster index, 0 here because there are no casters.
    EXPECT_EQ(set.instances[1].pose, (std::array<std::uint32_t, 4>{9, 0, 12, 17}));
    EXPECT_EQ(set.instances[1].light, (std::array<float, 4>{1, 0, 0, 0}));
    EXPECT_EQ(set.poses.size(), 27u);
    // Nothing asked for a pose of its own, so the blocks were filled without a posing call.
    EXPECT_TRUE(shapes.posed.empty());
}

TEST(DynamicSet, AShapeThatDoesNotLoadIsDroppedAndNotLookedForAgain) {
    FakeShapes shapes;
    DynamicShapeMap map;
    DynamicSet set;
    const std::vector<DynamicInstance> instances = {instance_of("broken.dts"),
                                                    instance_of("a.dts")};
    // The map is kept over the three frames, so it has to remember the failure as well as the
    // success; otherwise broken.dts would be tried in each frame.
    for (int frame = 0; frame < 3; ++frame) {
        build_dynamic_instances(set, 0, instances, {}, map, shapes, FlatGround().inputs);
    }
    EXPECT_EQ(shapes.loads, (std::vector<std::filesystem::path>{"broken.dts", "a.dts"}));
    EXPECT_EQ(set.batches, (std::vector<DynamicBatch>{{"a.dts", 0, 1}}));
    EXPECT_EQ(set.positions.size(), 1u);
}

TEST(DynamicSet, NoInstancesLeaveTheSetEmpty) {
    FakeShapes shapes;
    DynamicShapeMap map;
    DynamicSet set;
    // Fills the set first, so that the next build has old contents to clear.
    build_dynamic_instances(set, 0, std::vector{instance_of("a.dts")}, {}, map, shapes,
                            FlatGround().inputs);
    build_dynamic_instances(set, 0, {}, {}, map, shapes, FlatGround().inputs);
    EXPECT_TRUE(set.batches.empty());
    EXPECT_TRUE(set.positions.empty());
    EXPECT_TRUE(set.transforms.empty());
    EXPECT_TRUE(set.casters.empty());
    EXPECT_TRUE(set.instances.empty());
    EXPECT_TRUE(set.poses.empty());
}

TEST(DynamicSet, PosesOnlyInstancesThatAskForIt) {
    FakeShapes shapes;
    DynamicShapeMap map;
    DynamicSet set;
    DynamicInstance hidden = instance_of("a.dts");
    // A hidden part is enough to need a pose of its own.
    hidden.hidden = {"flame"};
    // The third instance gets an animation state, which also calls for posing. The first has
    // neither, so a.dts appears only once in the log although two instances use it.
    const std::vector<InstanceState> states = {{}, {}, {{IflState{"flag", 0.5f}}, false}};
    build_dynamic_instances(set, 1, std::vector{instance_of("a.dts"), hidden, instance_of("c.dts")},
                            states, map, shapes, FlatGround().inputs);
    EXPECT_EQ(shapes.posed, (std::vector<std::filesystem::path>{"a.dts", "c.dts"}));
}

TEST(DynamicSet, StatesBeyondTheInstancesAreIgnoredAndMissingOnesCastNoShadow) {
    FakeShapes shapes;
    DynamicShapeMap map;
    DynamicSet set;
    const FlatGround ground;
    // Three states for one instance: the two left over must not produce casters. The true in each
    // asks for a shadow.
    const std::vector<InstanceState> states = {{{}, true}, {{}, true}, {{}, true}};
    build_dynamic_instances(set, 0, std::vector{instance_of("a.dts", translation(4, 4, 0))}, states,
                            map, shapes, ground.inputs);
    EXPECT_EQ(set.casters.size(), 1u);
    // One state for two instances: the second has none and is treated as not asking for a shadow.
    build_dynamic_instances(set, 0,
                            std::vector{instance_of("a.dts", translation(4, 4, 0)),
                                        instance_of("a.dts", translation(5, 5, 0))},
                            std::vector<InstanceState>{{{}, true}}, map, shapes, ground.inputs);
    ASSERT_EQ(set.casters.size(), 1u);
    EXPECT_EQ(set.casters[0].instance_index, 0u);
    // The second instance points at the newest caster so far.
    EXPECT_EQ(set.instances[1].pose[1], 0u);
}

TEST(DynamicShadow, DirectionFollowsTheQualityAndTheSun) {
    const float k = 1.0f / std::sqrt(3.0f);
    // Quality 0 takes no notice of the sun: the result is (1, 1, -1) brought to unit length.
    const Vec3 fixed = dynamic_shadow_direction(0, {0.3f, -0.2f, 0.9f});
    EXPECT_FLOAT_EQ(fixed.x, k);
    EXPECT_FLOAT_EQ(fixed.y, k);
    EXPECT_FLOAT_EQ(fixed.z, -k);

    const Vec3 high{0.0f, 0.6f, 0.8f};
    // With the sun this high its direction is simply reversed.
    EXPECT_EQ(dynamic_shadow_direction(1, high), (Vec3{-0.0f, -0.6f, -0.8f}));

    // z = 0.2: the flat part, unit length scaled by 0.9, then z = -0.42.
    const Vec3 low = dynamic_shadow_direction(2, {0.0f, std::sqrt(1.0f - 0.04f), 0.2f});
    // The length of the adjusted vector, about 0.993, by which the expected parts are divided: y
    // becomes about -0.906 and z about -0.423.
    const float n = std::sqrt(0.81f + 0.42f * 0.42f);
    EXPECT_NEAR(low.x, 0.0f, 1e-6f);
    EXPECT_NEAR(low.y, -0.9f / n, 1e-6f);
    EXPECT_NEAR(low.z, -0.42f / n, 1e-6f);

    // A zero sun direction must not lead to a division by zero; the shadow falls straight down.
    EXPECT_EQ(dynamic_shadow_direction(1, {0, 0, 0}), (Vec3{-0.0f, -0.0f, -1.0f}));
}

// The expected spans count indices, six to a cell, from (row x 8 + column) x 6. Row 3 with columns
// 3 to 5 gives (24 + 3) x 6 = 162 up to (24 + 6) x 6 = 180, and each further row adds 48.
TEST(DynamicShadow, ACasterRestingOnFlatGroundCoversTheCellsUnderItsBox) {
    FakeShapes shapes;
    DynamicShapeMap map;
    DynamicSet set;
    const FlatGround ground;
    build_dynamic_instances(set, 0, std::vector{instance_of("a.dts", translation(4.5f, 4.5f, 0))},
                            std::vector<InstanceState>{{{}, true}}, map, shapes, ground.inputs);
    ASSERT_EQ(set.casters.size(), 1u);
    EXPECT_TRUE(set.has_casters);
    const ShadowCaster& c = set.casters[0].caster;
    // Sun straight above: d = (0, 0, -1), u = (0, -1, 0), v = u x d = (1, 0, 0).
    EXPECT_EQ(c.center, (std::array<float, 4>{4.5f, 4.5f, 0.0f, 1.0f}));
    EXPECT_EQ(c.dir, (std::array<float, 4>{-0.0f, -0.0f, -1.0f, 10.0f}));
    // The fourth number of u is the shadow's opacity, and that of v is the caster's index.
    EXPECT_EQ(c.u, (std::array<float, 4>{0.0f, -1.0f, 0.0f, 0.6f}));
    EXPECT_EQ(c.v, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
    // The box spans x and y 3.5 .. 5.5: columns and rows 3 to 5.
    EXPECT_EQ(set.terrain_spans,
              (std::vector<TerrainShadowSpan>{{0, 162, 180}, {0, 210, 228}, {0, 258, 276}}));
}

TEST(DynamicShadow, OpacityFallsWithHeightAndLight) {
    struct Case {
        float height;
        float light;
        std::uint32_t shadows;
        std::optional<float> opacity;
    };
    // Height takes opacity away evenly: 0.6 on the ground, 0.3 at 5 and no caster from 10 upwards.
    // Light matters only below one half: 0.5 still gives 0.6, and 0.25 gives 0.3. With shadows at
    // 0 the opacity on the ground is 0.5.
    const Case kCases[] = {{0.0f, 1.0f, 1, 0.6f}, {5.0f, 1.0f, 1, 0.3f}, {10.0f, 1.0f, 1, {}},
                           {12.0f, 1.0f, 1, {}},  {0.0f, 0.5f, 1, 0.6f}, {0.0f, 0.25f, 1, 0.3f},
                           {0.0f, 1.0f, 0, 0.5f}, {0.0f, 0.0f, 1, {}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.light << " " << c.shadows);
        FakeShapes shapes;
        DynamicShapeMap map;
        DynamicSet set;
        FlatGround ground;
        ground.inputs.shadows = c.shadows;
        DynamicInstance instance = instance_of("a.dts", translation(4, 4, c.height));
        instance.light = c.light;
        build_dynamic_instances(set, 0, std::vector{instance},
                                std::vector<InstanceState>{{{}, true}}, map, shapes, ground.inputs);
        // Drawn either way.
        EXPECT_EQ(set.instances.size(), 1u);
        if (c.opacity) {
            ASSERT_EQ(set.casters.size(), 1u);
            EXPECT_FLOAT_EQ(set.casters[0].caster.u[3], *c.opacity);
        } else {
            // A shadow that has faded out is left out of the list, not kept with opacity 0.
            EXPECT_TRUE(set.casters.empty());
        }
    }
}

TEST(DynamicShadow, OnlySetZeroWithDetailCastsAndAtMost64) {
    FakeShapes shapes;
    DynamicShapeMap map;
    DynamicSet set;
    FlatGround ground;
    // One more than the limit, all in one place and all asking for a shadow.
    std::vector<DynamicInstance> instances(65, instance_of("a.dts", translation(4, 4, 0)));
    const std::vector<InstanceState> states(65, InstanceState{{}, true});
    build_dynamic_instances(set, 0, instances, states, map, shapes, ground.inputs);
    EXPECT_EQ(set.casters.size(), 64u);
    EXPECT_EQ(set.instances.size(), 65u);
    // The last instance is drawn but casts nothing; it carries the index of the newest caster, 63.
    EXPECT_EQ(set.instances[64].pose[1], 63u);
    EXPECT_EQ(set.casters[63].caster.v[3], 63.0f);

    // The same instances and states in another set: the casters of the build before must go and
    // the flag must be cleared.
    build_dynamic_instances(set, 1, instances, states, map, shapes, ground.inputs);
    EXPECT_TRUE(set.casters.empty());
    EXPECT_FALSE(set.has_casters);
    ground.inputs.shadow_detail = 0.1f;
    // Back in set 0, so the low shadow detail is the only thing that can stop the casters.
    build_dynamic_instances(set, 0, instances, states, map, shapes, ground.inputs);
    EXPECT_TRUE(set.casters.empty());
}

TEST(DynamicSet, BufferCapacitiesGrowInPowersOfTwo) {
    // 64 is the least capacity, so one instance already gets it, and 65 is the first count to need
    // the next power.
    EXPECT_EQ(dynamic_instance_capacity(1), 64u);
    EXPECT_EQ(dynamic_instance_capacity(64), 64u);
    EXPECT_EQ(dynamic_instance_capacity(65), 128u);
    EXPECT_EQ(dynamic_pose_capacity(1024), 1024u);
    EXPECT_EQ(dynamic_pose_capacity(1025), 2048u);
}

// Answers each question with nothing, so no sequence adds overrides, visibility or states to the
// shapes in the frame.
struct NoPoser : SequencePoser {
    std::vector<NodeOverride> pose_shape_sequence(const assets::Shape&, std::string_view,
                                                  float) override {
        return {};
    }
    std::vector<std::pair<std::string, float>> sequence_visibility_by_name(const assets::Shape&,
                                                                           std::string_view,
                                                                           float) override {
        return {};
    }
    std::vector<IflState> sequence_state_by_name(const assets::Shape&, std::string_view,
                                                 float) override {
        return {};
    }
};

TEST(DynamicFrame, EffectsGiveTheirSpritesAndShapeExplosionsWithoutShadows) {
    ExplosionParams flash;
    flash.name = "Flash";
    flash.kind = ExplosionKind::Texture;
    flash.resource_path = "/fx/flash.png";
    flash.duration_ms = 100.0f;
    ExplosionParams blast;
    blast.name = "Blast";
    blast.kind = ExplosionKind::Shape;
    // The file need not exist: FakeShapes loads any name but broken.dts, and the texture path is
    // only compared as text.
    blast.resource_path = "/no/such/blast.dts";
    blast.duration_ms = 100.0f;
    EffectsState effects = create_effects_state(EffectDefs{{}, {}, {flash, blast}});
    spawn_explosion(effects, "Flash", {1, 2, 3});
    spawn_explosion(effects, "Blast", {4, 5, 6});

    FakeShapes shapes;
    DynamicShapeMap map;
    DynamicSet set;
    NoPoser poser;
    // One call gives both results: the sprites are returned, and the exploding shapes go into the
    // set.
    const std::vector<SpriteInstance> sprites =
        prepare_dynamic_frame(set, effects, map, shapes, FlatGround().inputs, poser);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].texture_path, "/fx/flash.png");
    EXPECT_EQ(set.batches, (std::vector<DynamicBatch>{{"/no/such/blast.dts", 0, 1}}));
    EXPECT_EQ(set.positions, (std::vector<Vec3>{{4, 5, 6}}));
    // The inputs have shadows switched on, and height 6 alone would not rule out a caster, so the
    // list is empty because effects do not ask for shadows.
    EXPECT_TRUE(set.casters.empty());
}

// The real shapes: a shape file built into its posed meshes and rig once,
// then posed per instance as the rig says.
class MeshShapes : public test::TempDirTest {};

TEST_F(MeshShapes, LoadBuildsTheMeshesAndRigAndPosesFromThem) {
    const assets::Shape shape = test::sequence_shape();
    write(dir_ / "arm.dts", test::write_dts(shape).bytes);
    const std::filesystem::path path = dir_ / "arm.dts";
    test::RecordingShapeHost host;
    MeshDynamicShapes shapes(host);

    // Built straight from the shape in memory, this is the yardstick for what comes back by way of
    // the file.
    const PoseRig rig = build_pose_rig(shape);
    const std::optional<DynamicShapeInfo> info = shapes.load_shape(path);
    // The checks below read through info, so the test must stop here if the load failed.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->object_count, 2u);
    EXPECT_EQ(info->node_count, 2u);
    ASSERT_NE(shapes.meshes(path), nullptr);
    EXPECT_FALSE(shapes.meshes(path)->vertices.empty());
    EXPECT_EQ(info->radius, shapes.meshes(path)->radius);
    EXPECT_EQ(shapes.rest_pose(path), rig.rest_pose);

    DynamicInstance instance;
    instance.shape = path.string();
    // An override, a shown part and a state are all set, so that each has to be handed on to the
    // posing.
    instance.overrides = {NodeOverride{"arm", translation(0, 0, 7)}};
    instance.shown = {"flap"};
    const InstanceState state{{IflState{"flame.ifl", 0.5f}}, false};
    // Takes the place of the instance's hidden list, which was left empty.
    const std::vector<std::string> none;
    EXPECT_EQ(shapes.pose_nodes(path, instance, state),
              pose_nodes(rig, instance.overrides, none, instance.shown, state.ifl_states));

    // A file that is missing gives no shape, and later questions about it get null or an empty
    // pose instead of failing.
    EXPECT_FALSE(shapes.load_shape(dir_ / "none.dts"));
    EXPECT_EQ(shapes.meshes(dir_ / "none.dts"), nullptr);
    EXPECT_TRUE(shapes.rest_pose(dir_ / "none.dts").empty());

    // Through the frame's sets: one batch, its pose block the rig's.
    DynamicShapeMap map;
    DynamicSet set;
    build_dynamic_instances(set, 0, std::vector<DynamicInstance>{instance}, {}, map, shapes, {});
    ASSERT_EQ(set.instances.size(), 1u);
    // With 2 objects and 2 nodes the block from 0 has its nodes at 2 and its last matrix at 4.
    EXPECT_EQ(set.instances[0].pose, (std::array<std::uint32_t, 4>{0, 0, 2, 4}));
    EXPECT_EQ(set.poses.size(), rig.rest_pose.size());
}

}  // namespace
}  // namespace kr::render
