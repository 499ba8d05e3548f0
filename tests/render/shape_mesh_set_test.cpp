#include "render/shape_mesh_set.h"
#include "render/draw_lists.h"

#include <cmath>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "support/dts_writer.h"
#include "support/recording_shape_host.h"
#include "support/render_shapes.h"
#include "support/temp_dir.h"

namespace kr::render {
namespace {

class ShapeMeshSetTest : public test::TempDirTest {
protected:
    std::string put(const std::string& name, const assets::Shape& shape) {
        write(dir_ / name, test::write_dts(shape).bytes);
        return (dir_ / name).string();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    test::RecordingShapeHost host;
};

Mat4 at_x(float x) {
    Mat4 m = kIdentity;
    m[12] = x;
    return m;
}

TEST_F(ShapeMeshSetTest, RedCubePlacedTwiceUnderTwoSpellingsIsOneShape) {
    put("red_cube.dts", test::red_cube_shape());
    host.known = {"red"};
    const std::vector<ShapePlacement> placements = {
        {path("red_cube.dts"), at_x(1)},
        {path("nowhere.dts"), at_x(2)},
        {path("RED_CUBE.DTS"), at_x(3)},
    };
    const ShapeMeshSet set = build_scene_shape_meshes(placements, host);

    EXPECT_EQ(
        host.warnings,
        (std::vector<std::string>{"warning: shape not found: " + path("nowhere.dts") + "\n"}));
    ASSERT_EQ(set.lod.size(), 1u);
    ASSERT_EQ(set.instances.size(), 2u);
    EXPECT_EQ(set.instances[0].model, at_x(1));
    EXPECT_EQ(set.instances[1].model, at_x(3));
    EXPECT_EQ(set.instances[0].pose, (std::array<std::uint32_t, 4>{kNotPosed, 0, 0, 0}));
    EXPECT_EQ(set.instances[0].light, (std::array<float, 4>{1, 0, 0, 0}));
    EXPECT_EQ(set.placements, (std::vector<std::optional<PlacementRef>>{
                                  PlacementRef{0, 0}, std::nullopt, PlacementRef{0, 1}}));

    ASSERT_EQ(set.draws.size(), 1u);
    EXPECT_EQ(set.draws[0], (ShapeDraw{0, 36, 0, 2, 0, 0, SurfaceKind::Opaque, 0}));
    EXPECT_EQ(set.indices.size(), 36u);
    EXPECT_EQ(set.vertices.size(), 8u);
    for (std::uint32_t i : set.indices) {
        EXPECT_LT(i, set.vertices.size());
    }
    // Layer 0 the default texture, layer 1 the red one, each once in the
    // timeline.
    ASSERT_EQ(set.textures.size(), 2u);
    EXPECT_EQ(set.textures[0], host.default_handle);
    EXPECT_EQ(set.texture_paths[1], dir_ / "red.png");
    EXPECT_EQ(set.timeline, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(host.preloaded, (std::vector<std::filesystem::path>{dir_ / "red.png"}));
    for (const ShapeVertex& v : set.vertices) {
        EXPECT_EQ(v.timeline_start, 1u);
        EXPECT_EQ(v.timeline_length, 1u);
        EXPECT_EQ(v.flags, kNoMaterialFlags);  // a plain material: IFL slot 255
        EXPECT_EQ(v.object, 0u);
    }
    // Its reach: the corners, sqrt(3) from its origin.
    EXPECT_EQ(set.lod[0], (ShapeLodInfo{{128.0f}, 1.7320508f, 0.0f, 0, 0, 2, std::sqrt(3.0f)}));
    // The light bake's occluders: the cube's twelve triangles in shape space.
    ASSERT_EQ(set.shadows.size(), 1u);
    EXPECT_EQ(set.shadows[0].triangles.size(), 12u);
    EXPECT_EQ(set.shadows[0].min, (std::array<float, 3>{-1, -1, -1}));
    EXPECT_EQ(set.shadows[0].max, (std::array<float, 3>{1, 1, 1}));
    // Unposed sets record no shadow-draw range or bounds.
    EXPECT_EQ(set.shadow_end_index, 0u);
    EXPECT_EQ(set.radius, 0.0f);
}

TEST_F(ShapeMeshSetTest, FailuresAreReportedAndTheRestStillBuilds) {
    write(dir_ / "broken.dts", "not a shape");
    put("cube.dts", test::red_cube_shape());
    const std::vector<ShapePlacement> placements = {{path("broken.dts"), kIdentity},
                                                    {path("cube.dts"), kIdentity}};
    const ShapeMeshSet set = build_scene_shape_meshes(placements, host);
    ASSERT_EQ(host.warnings.size(), 2u);
    EXPECT_TRUE(host.warnings[0].starts_with("warning: " + path("broken.dts") + ": "))
        << host.warnings[0];
    EXPECT_TRUE(host.warnings[0].ends_with("\n"));
    EXPECT_EQ(host.warnings[1], "warning: " + path("cube.dts") + ": texture red.png not found\n");
    // The broken file takes no shape index; the cube uses the default layer.
    EXPECT_EQ(set.placements[0], std::nullopt);
    EXPECT_EQ(set.placements[1], (PlacementRef{0, 0}));
    EXPECT_EQ(set.timeline, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(set.textures.size(), 1u);
}

TEST(SurfaceKind, FollowsTheMaterialFlags) {
    struct Case {
        std::uint32_t flags;
        SurfaceKind kind;
    };
    const Case cases[] = {
        {0x0, SurfaceKind::Opaque},
        {0x20, SurfaceKind::Opaque},
        {0x04, SurfaceKind::Blended},
        {0x10, SurfaceKind::Blended},
        {0x14 | 0x200, SurfaceKind::BlendedVariant},
        {0x200, SurfaceKind::Opaque},
        {0x08, SurfaceKind::Additive},
        {0x08 | 0x04 | 0x200, SurfaceKind::Additive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(surface_kind_of(c.flags), c.kind);
    }
}

TEST(BuiltLevelCount, StopsAtTheFirstNegativeSizeAndTheSmallestVisibleLevel) {
    struct Case {
        std::vector<float> sizes;
        std::int32_t smallest;
        std::uint32_t levels;
    };
    const Case cases[] = {
        {{40, 20, 10, 5, -1}, 2, 3}, {{40, -1, 10, 5}, 2, 1}, {{}, 2, 1},
        {{40, 20}, -5, 1},           {{40, 20}, 7, 2},        {{-1, 20}, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sizes.size() << " sizes, smallest " << c.smallest);
        EXPECT_EQ(shape_level_count(c.sizes, c.smallest), c.levels);
    }
}

TEST_F(ShapeMeshSetTest, KindsSplitALevelAndABillboardDetailRepeatsThePreviousLevel) {
    assets::Shape s = test::red_cube_shape();
    s.names.push_back("glass_box");
    s.names.push_back("bb");
    s.objects.push_back({"glass_box", 0u, 1, 1, 1.0f});
    s.sub_shapes[0].object_count = 2;
    s.meshes.push_back(test::cube_mesh(1, 3.0f));
    s.materials.push_back({"BrainGlass", 0x04, {}, {}});
    s.details.push_back({"bb", -1, 0, 16.0f, {}});
    s.smallest_visible_detail = 1;
    put("two.dts", s);
    host.known = {"red", "brainglass"};
    const std::vector<ShapePlacement> one = {{path("two.dts"), kIdentity}};
    const ShapeMeshSet set = build_scene_shape_meshes(one, host);
    ASSERT_EQ(set.draws.size(), 4u);
    // Level 0: the opaque cube, then the blended glass box; the shape has
    // glass, so every draw says so.
    EXPECT_EQ(set.draws[0], (ShapeDraw{0, 36, 0, 1, 0, 0, SurfaceKind::Opaque, 1}));
    EXPECT_EQ(set.draws[1], (ShapeDraw{36, 72, 0, 1, 0, 0, SurfaceKind::Blended, 1}));
    // Level 1 is a billboard detail: the same ranges under its own number.
    EXPECT_EQ(set.draws[2], (ShapeDraw{0, 36, 0, 1, 0, 1, SurfaceKind::Opaque, 1}));
    EXPECT_EQ(set.draws[3], (ShapeDraw{36, 72, 0, 1, 0, 1, SurfaceKind::Blended, 1}));
    EXPECT_EQ(set.vertices.size(), 16u);
    EXPECT_EQ(set.vertices[8].flags, kNoMaterialFlags | kVertexGlass);
    EXPECT_EQ(set.vertices[0].flags & kVertexGlass, 0u);
    EXPECT_EQ(set.shadows[0].max[2], 4.0f);  // the glass box reaches z 4
}

TEST_F(ShapeMeshSetTest, SkinKeepsTheFourHeaviestOfSixInfluences) {
    put("skinned.dts", test::skinned_shape());
    host.known = {"skin"};
    const auto posed = build_shape_mesh_set(path("skinned.dts"), host);
    ASSERT_TRUE(posed);
    const auto& v = posed->set.vertices;
    ASSERT_GE(v.size(), 3u);
    // 0.3, 0.25, 0.2 and the first of the two 0.1 (node 2 before node 5),
    // over their sum 0.85.
    EXPECT_EQ(v[0].bones, (std::array<std::uint8_t, 4>{1, 4, 3, 2}));
    EXPECT_EQ(v[0].weights, (std::array<std::uint8_t, 4>{90, 75, 60, 30}));
    EXPECT_NE(v[0].flags & kVertexSkinned, 0u);
    // One influence of any positive weight is the whole vertex.
    EXPECT_EQ(v[1].bones, (std::array<std::uint8_t, 4>{2, 0, 0, 0}));
    EXPECT_EQ(v[1].weights, (std::array<std::uint8_t, 4>{255, 0, 0, 0}));
    EXPECT_EQ(v[2].weights, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(v[2].flags & kVertexSkinned, 0u);
    EXPECT_EQ(posed->shape.nodes.size(), 6u);

    // The scene's static shapes carry no weights.
    const std::vector<ShapePlacement> one = {{path("skinned.dts"), kIdentity}};
    for (const ShapeVertex& u : build_scene_shape_meshes(one, host).vertices) {
        EXPECT_EQ(u.flags & kVertexSkinned, 0u);
        EXPECT_EQ(u.weights, (std::array<std::uint8_t, 4>{}));
    }
}

TEST_F(ShapeMeshSetTest, PosedBillboardsAreRelativeToTheirNodeAndHiddenObjectsAreBuilt) {
    assets::Shape s = test::red_cube_shape();
    s.nodes[0].translation = {0, 0, 5};
    s.meshes[0].flags = kMeshBillboard | kMeshBillboardVertical;
    s.object_state_visibility = {0.0f};  // hidden by default
    s.object_state_frames = {0};
    s.object_state_material_frames = {0};
    s.objects[0].visibility = 0.0f;
    put("sign.dts", s);
    host.known = {"red"};

    const std::vector<ShapePlacement> one = {{path("sign.dts"), kIdentity}};
    EXPECT_TRUE(build_scene_shape_meshes(one, host).draws.empty());  // hidden: left out

    const auto posed = build_shape_mesh_set(path("sign.dts"), host);
    ASSERT_TRUE(posed);
    const ShapeMeshSet& set = posed->set;
    ASSERT_EQ(set.draws.size(), 1u);
    const ShapeVertex& v = set.vertices[0];
    EXPECT_EQ(v.flags, kNoMaterialFlags | kVertexBillboard | kVertexBillboardVertical);
    EXPECT_FLOAT_EQ(v.position[2], -1.0f);  // not at z 4: the node's lift is taken out

    // The shadow-draw range of a posed set: detail 0 when no "shadow-99" or
    // "collision-1" detail exists (with the unposed filter, so empty here),
    // and the shape's bounds.
    EXPECT_EQ(set.shadow_first_index, set.shadow_end_index);
    EXPECT_FLOAT_EQ(set.radius, 1.7320508f);
    EXPECT_FLOAT_EQ(set.half_diagonal, 1.7320508f);
}

TEST_F(ShapeMeshSetTest, PosedShapeGetsItsShadowDrawGeometry) {
    assets::Shape s = test::red_cube_shape();
    s.names.push_back("Collision-1");
    s.details.push_back({"Collision-1", 0, 0, -1.0f, {}});
    put("cube.dts", s);
    const auto posed = build_shape_mesh_set(path("cube.dts"), host);
    ASSERT_TRUE(posed);
    const ShapeMeshSet& set = posed->set;
    EXPECT_EQ(set.shadow_end_index - set.shadow_first_index, 36u);
    EXPECT_EQ(set.shadow_first_index, 36u);
    for (std::uint32_t i = set.shadow_first_index; i < set.shadow_end_index; ++i) {
        const ShapeVertex& v = set.vertices[set.indices[i]];
        EXPECT_EQ(v.flags, kNoMaterialFlags);
        EXPECT_EQ(v.normal, (std::array<float, 3>{0, 0, 1}));
        EXPECT_GE(set.indices[i], 8u);
    }
    EXPECT_FALSE(build_shape_mesh_set(path("missing.dts"), host));
    assets::Shape bare = test::red_cube_shape();
    bare.details.clear();
    put("bare.dts", bare);
    EXPECT_FALSE(build_shape_mesh_set(path("bare.dts"), host));  // no draw
}

TEST_F(ShapeMeshSetTest, FrameListsFillTheTimeline) {
    write(dir_ / "Flame.ifl", "f1 3\r\nf2\n\n   \nf3 0 extra\nf1 +2\n");
    host.known = {"f1", "f2"};
    const auto frames = read_ifl_frames(dir_, "flame");  // ".ifl" appended, any case
    ASSERT_TRUE(frames.ok() && *frames);
    EXPECT_EQ(**frames, (std::vector<IflFrame>{{"f1", 3}, {"f2", 1}, {"f3", 1}, {"f1", 2}}));
    EXPECT_EQ(read_ifl_frames(dir_, "smoke.ifl").value(), std::nullopt);
    // 65,533 + 1 + 1 + 1: exactly the longest list there may be.
    const auto longest = parse_ifl_frames("a 65533\nb 4294967296\nc -1\nd 2x\n");
    ASSERT_TRUE(longest.ok()) << longest.error();
    EXPECT_EQ(*longest, (std::vector<IflFrame>{{"a", 65533u}, {"b", 1}, {"c", 1}, {"d", 1}}));
    write(dir_ / "empty.ifl", "\n \r\n");
    EXPECT_EQ(read_ifl_frames(dir_, "empty.ifl").value(), std::nullopt);

    ShapeSetBuild b = start_shape_set(host, 0);
    const auto slot = resolve_shape_texture(b, host, dir_, dir_ / "s.dts", 1,
                                            {"textures\\flame.ifl", 0x20, {}, {}});
    // f3 is missing: layer 0, and no line about it.
    EXPECT_EQ(b.set.timeline, (std::vector<std::uint32_t>{0, 1, 1, 1, 2, 0, 1, 1}));
    EXPECT_EQ(slot,
              (ShapeMaterialSlot{1, 7, (1u << 8) | kVertexSelfIlluminated, SurfaceKind::Opaque}));
    EXPECT_TRUE(host.warnings.empty());

    // At index 16 or above an animated material runs on global time.
    const auto late =
        resolve_shape_texture(b, host, dir_, dir_ / "s.dts", 16, {"flame.ifl", 0, {}, {}});
    EXPECT_EQ(late.flags >> 8, kNoIflSlot);
    // An animated material without a frame list is a plain texture.
    const auto plain =
        resolve_shape_texture(b, host, dir_, dir_ / "s.dts", 2, {"f2", kMaterialAnimated, {}, {}});
    EXPECT_EQ(plain.timeline_length, 1u);
    EXPECT_EQ(b.set.timeline.back(), 2u);
    EXPECT_EQ(plain.flags >> 8, 2u);
}

TEST_F(ShapeMeshSetTest, AFrameListLastingTooLongIsRefusedWithItsFile) {
    // Each tick is a timeline entry: the line of 4,000,000,000 would ask for
    // 16 GB, and two lines may add up past the bound as well.
    struct Case {
        const char* file;
        const char* text;
        const char* reason;
    };
    const Case kCases[] = {
        {"huge.ifl", "f1 2\n\nf2 4000000000\n", "line 3: the frames last more than 65536 ticks"},
        {"long.ifl", "f1 65536\nf2\n", "line 2: the frames last more than 65536 ticks"},
    };
    host.known = {"f1", "f2"};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        write(dir_ / c.file, c.text);
        const std::string file = assets::path_to_text(dir_ / c.file);
        const auto frames = read_ifl_frames(dir_, c.file);
        ASSERT_FALSE(frames.ok());
        EXPECT_EQ(frames.error(), file + ": " + c.reason);
        // The material is then a plain texture of the list's name, and the
        // line names the list.
        host.warnings.clear();
        ShapeSetBuild b = start_shape_set(host, 0);
        const auto slot =
            resolve_shape_texture(b, host, dir_, dir_ / "s.dts", 1, {c.file, 0, {}, {}});
        EXPECT_EQ(slot.timeline_length, 1u);
        EXPECT_EQ(b.set.timeline.size(), 2u);
        ASSERT_FALSE(host.warnings.empty());
        EXPECT_EQ(host.warnings.front(), "warning: " + file + ": " + c.reason + "\n");
    }
}

TEST_F(ShapeMeshSetTest, MaterialsNamingOneTextureShareALayer) {
    host.known = {"red"};
    ShapeSetBuild b = start_shape_set(host, 0);
    const auto a = resolve_shape_texture(b, host, dir_, dir_ / "s.dts", 0, {"Red.png", 0, {}, {}});
    const auto c =
        resolve_shape_texture(b, host, dir_, dir_ / "s.dts", 1, {"textures/RED.PNG", 0, {}, {}});
    EXPECT_EQ(b.set.textures.size(), 2u);
    EXPECT_EQ(b.set.timeline, (std::vector<std::uint32_t>{0, 1, 1}));
    EXPECT_EQ(a.timeline_start, 1u);
    EXPECT_EQ(c.timeline_start, 2u);
    EXPECT_EQ(host.decoded.size(), 1u);  // the second one was found in the set's map
    // A texture that resolves but does not decode falls back to layer 0.
    host.known.push_back("bad");
    host.undecodable = {"bad"};
    resolve_shape_texture(b, host, dir_, dir_ / "s.dts", 2, {"bad", 0, {}, {}});
    EXPECT_EQ(b.set.timeline.back(), 0u);
    EXPECT_EQ(host.warnings, (std::vector<std::string>{"warning: " + (dir_ / "s.dts").string() +
                                                       ": texture bad not found\n"}));
}

TEST(DrawIsRigid, OnlyWhereNoVertexTheIndicesReachIsSkinnedOrABillboard) {
    ShapeMeshSet set;
    set.vertices.resize(4);
    set.vertices[1].flags |= kVertexSkinned;
    set.vertices[2].flags |= kVertexBillboard | kVertexBillboardVertical;
    set.vertices[3].flags |= kVertexSelfIlluminated | kVertexGlass;
    set.indices = {0, 3, 0, 1, 0, 2};
    struct Case {
        std::uint32_t first, end;
        bool rigid;
    };
    const Case kCases[] = {
        {0, 3, true},   // plain, self-lit and glass vertices
        {0, 4, false},  // reaches the skinned vertex
        {4, 6, false},  // reaches the billboard vertex
        {2, 3, true},   // vertex 0 alone
        {5, 9, false},  // running past the indices, the billboard still counts
        {6, 9, true},   // wholly past the indices: nothing to draw
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.end);
        EXPECT_EQ(draw_is_rigid(set, ShapeDraw{c.first, c.end}), c.rigid);
    }
}

}  // namespace
}  // namespace kr::render
