/*
 * Reads the built-in shapes and pictures through the program's own readers and checks what drawing
 * and collision need from them. Tables of paths drive the tests: shapes go through read_shape,
 * then into draw meshes or a static collider, and pictures are decoded from their bytes. The draw
 * checks cover materials, bounds and winding; the collision checks cover volume and normals. A new
 * asset is covered only once its path is added to the right table, and a glowing picture belongs
 * in two of them.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/dts.h"
#include "assets/dts_sequence.h"
#include "assets/shape_mesh.h"
#include "game/statics.h"
#include "game/vec.h"
#include "support/builtin_files.h"
#include "support/png_decode.h"
#include "support/world_fixtures.h"

// The program's own props and projectile shapes, and the pictures beside
// them, as the game and the renderer will take them.
namespace kr::assets {
namespace {

// Keeps the final slash, so a file name can be appended directly: "models/props/moon/boulder.dts"
// gives "models/props/moon/". A path without a slash gives an empty folder, since npos + 1 wraps
// to 0.
std::string folder_of(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

// The flag adds the height checks for props; the other checks apply to all shapes alike.
struct ShapeCase {
    const char* path;
    bool stands_on_ground;  // a prop placed on the terrain; the rocket flies
};
const ShapeCase kShapes[] = {
    {"models/projectiles/mortarrocket.dts", false},
    {"models/props/dev/devbox.dts", true},
    {"models/props/green/driftlog.dts", true},
    {"models/props/green/rowboat.dts", true},
    {"models/props/halloween/lantern.dts", true},
    {"models/props/halloween/lantern_tall.dts", true},
    {"models/props/halloween/pumpkin_carved.dts", true},
    {"models/props/moon/basemodule.dts", true},
    {"models/props/moon/boulder.dts", true},
    {"models/props/moon/boulder2.dts", true},
    {"models/props/moon/lander.dts", true},
    {"models/props/moon/landingpad.dts", true},
    {"models/props/moon/radardish.dts", true},
    {"models/props/moon/rockslab.dts", true},
    {"models/props/moon/rockspire.dts", true},
    {"models/props/moon/rubble.dts", true},
    {"models/props/moon/solarpanel.dts", true},
    {"models/props/moon/wreck_engine.dts", true},
    {"models/props/moon/wreck_nose.dts", true},
    {"models/props/moon/wreck_pipe.dts", true},
    {"models/props/moon/wreck_sphere.dts", true},
    {"models/props/moon/wreck_tank.dts", true},
    {"models/props/red/darktower.dts", true},
    {"models/props/red/wreck_fighter.dts", true},
};

// Some of these, such as the ember, lie in a folder without a shape from kShapes, so the material
// check of the shapes does not reach them.
const char* const kPictures[] = {
    "models/effects/ember.png",
    "models/projectiles/mortarrocket.png",
    "models/projectiles/mortarrockethot.png",
    "models/projectiles/scatterprojectile.png",
    "models/props/dev/devbox.png",
    "models/props/green/driftlog.png",
    "models/props/green/rowboat.png",
    "models/props/halloween/halloween.png",
    "models/props/halloween/lantern_glow.png",
    "models/props/halloween/lantern_tall_glow.png",
    "models/props/halloween/pumpkin_carved_glow.png",
    "models/props/moon/basemodule.png",
    "models/props/moon/boulder.png",
    "models/props/moon/boulder2.png",
    "models/props/moon/lander.png",
    "models/props/moon/landingpad.png",
    "models/props/moon/radardish.png",
    "models/props/moon/rockslab.png",
    "models/props/moon/rockspire.png",
    "models/props/moon/rubble.png",
    "models/props/moon/solarpanel.png",
    "models/props/moon/wreck_engine.png",
    "models/props/moon/wreck_nose.png",
    "models/props/moon/wreck_pipe.png",
    "models/props/moon/wreck_sphere.png",
    "models/props/moon/wreck_tank.png",
    "models/props/red/darktower.png",
    "models/props/red/darktowerglow.png",
    "models/props/red/wreck_fighter.png",
    "models/props/red/wreck_fighter_glow.png",
    "models/reticles/scatterreticle.png",
};

// Sprites and glowing surfaces: drawn with their alpha, so they carry one
// and fade out to fully transparent corners.
const char* const kGlowPictures[] = {
    "models/effects/ember.png",
    "models/projectiles/mortarrockethot.png",
    "models/projectiles/scatterprojectile.png",
    "models/props/halloween/lantern_glow.png",
    "models/props/halloween/lantern_tall_glow.png",
    "models/props/halloween/pumpkin_carved_glow.png",
    "models/props/red/darktowerglow.png",
    "models/props/red/wreck_fighter_glow.png",
    "models/reticles/scatterreticle.png",
};

// A failed read is reported and gives an empty shape. Tests that go on to index into the shape
// must first check that the part they need is there.
Shape read_shape(const std::string& path) {
    auto shape = read_dts(read_builtin(path));
    EXPECT_TRUE(shape.ok()) << (shape.ok() ? std::string() : shape.error());
    return shape.ok() ? *shape : Shape{};
}

using game::cross;
using game::dot;
// A translation by zero, so colliders built with it keep the shape's own coordinates and can be
// compared with its bounds.
const game::Transform kIdentity = test::translation({});

TEST(BuiltinShapes, EveryShapeReadsAndDrawsItsFirstDetailWithTexturesBesideIt) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.path);
        const Shape shape = read_shape(c.path);
        // Fatal, because the first detail is read next.
        ASSERT_FALSE(shape.details.empty());
        // Only the first level is drawn: the collision level's size is
        // negative, which ends the renderer's list of levels.
        EXPECT_GT(shape.details[0].size, 0.0f);
        const auto parts = shape_detail_meshes(shape, 0);
        ASSERT_FALSE(parts.empty());
        ASSERT_FALSE(shape.materials.empty());
        for (const ShapeMaterial& m : shape.materials) {
            SCOPED_TRACE(m.name);
            EXPECT_FALSE(is_ifl_material(m.name));
            // A material is looked up in the folder of its own shape, so a picture moved elsewhere
            // fails here even if its name is unchanged.
            const std::string bytes = read_builtin(folder_of(c.path) + material_file_name(m.name));
            EXPECT_TRUE(test::decode_png(bytes).has_value());
        }
        for (const ShapeMeshPart& part : parts) {
            // Fatal, because the index is read through the optional on the next line. It must also
            // lie within the shape's material list.
            ASSERT_TRUE(part.material.has_value());
            EXPECT_LT(*part.material, shape.materials.size());
            for (const Point2& t : part.tex_coords) {
                ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y));
            }
            // The bounds are compared without a tolerance, so they must be at least as large as
            // the drawn vertices reach.
            for (const Point3& p : part.positions) {
                EXPECT_TRUE(p.x >= shape.bounds.min.x && p.x <= shape.bounds.max.x &&
                            p.y >= shape.bounds.min.y && p.y <= shape.bounds.max.y &&
                            p.z >= shape.bounds.min.z && p.z <= shape.bounds.max.z);
            }
            // Faces look the way their normals do (the file's winding, read
            // as the renderer reads it), so none is culled from the front.
            for (const Triangle& t : part.triangles) {
                // The third corner is called c2 because c is already the table row.
                const Point3 a = part.positions[t[0]], b = part.positions[t[1]],
                             c2 = part.positions[t[2]];
                // The corners run clockwise seen from the front, hence c2 - a comes first. With a
                // = (0,0,0), b = (0,1,0) and c2 = (1,0,0) the product is (0,0,1), towards a viewer
                // above.
                const Point3 face = cross(c2 - a, b - a);
                // The normal of the first corner stands for the triangle. The test is strict, so a
                // triangle without area, whose product is zero, fails as well.
                ASSERT_GT(dot(face, part.normals[t[0]]), 0.0f);
            }
        }
        // The base may reach below the origin but start at most 0.05 above it, or the prop would
        // seem to float. The top must rise above 0.15.
        if (c.stands_on_ground) {
            EXPECT_LE(shape.bounds.min.z, 0.05f);
            EXPECT_GT(shape.bounds.max.z, 0.15f);
        }
        EXPECT_GT(shape.radius, 0.0f);
    }
}

TEST(BuiltinShapes, EveryShapeIsSolidWithAClosedOutwardCollisionMesh) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.path);
        const Shape shape = read_shape(c.path);
        const game::CollisionMesh mesh = game::build_static_collision_mesh(shape);
        // An empty mesh would also pass the loops below without testing anything.
        ASSERT_FALSE(mesh.triangles.empty());
        // The stored bounds already hold the solid: nothing was widened.
        EXPECT_EQ(mesh.bounds.min, shape.bounds.min);
        EXPECT_EQ(mesh.bounds.max, shape.bounds.max);
        // Outward normals enclose a positive volume; an inside-out piece
        // would subtract its own.
        float volume = 0.0f;
        // Each triangle forms a tetrahedron with the origin, and a closed mesh sums to its volume
        // wherever the origin lies. A box of 2 by 2 by 2 gives 8. The sign is positive for corners
        // that run counter-clockwise from outside, the opposite of the drawn triangles.
        for (const game::Triangle& t : mesh.triangles) {
            volume += dot(t[0], cross(t[1], t[2])) / 6.0f;
        }
        EXPECT_GT(volume, 0.01f);
        const auto collider = game::build_static_collider(
            std::make_shared<const game::CollisionMesh>(mesh), kIdentity);
        std::size_t degenerate = 0;
        for (const Point3& n : collider.normals) {
            // Each comparison adds 0 or 1, so a shape reports one total and not a failure for each
            // triangle.
            degenerate += n == Point3{};
        }
        EXPECT_EQ(degenerate, 0u);
    }
}

// Checks the direction of each single face, which the summed volume cannot show, on a box simple
// enough to know the answer.
TEST(BuiltinShapes, DevboxCollisionFacesPointOutOfTheBox) {
    const Shape shape = read_shape("models/props/dev/devbox.dts");
    const auto collider = game::build_static_collider(
        std::make_shared<const game::CollisionMesh>(game::build_static_collision_mesh(shape)),
        kIdentity);
    // Six sides of two triangles each.
    ASSERT_EQ(collider.triangles.size(), 12u);
    // The middle of the box whose corners are checked at the end, (-1,-1,0) to (1,1,2).
    const Point3 centre{0.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < collider.triangles.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& t = collider.triangles[i];
        const Point3 mid{(t[0].x + t[1].x + t[2].x) / 3.0f, (t[0].y + t[1].y + t[2].y) / 3.0f,
                         (t[0].z + t[1].z + t[2].z) / 3.0f};
        // Each side lies 1 from the centre, so a unit normal gives about 1 when it points out and
        // -1 when it points in. For a top triangle with its middle at (1/3, -1/3, 2) the offset is
        // (1/3, -1/3, 1), and its product with (0,0,1) is 1.
        EXPECT_GT(dot(collider.normals[i], mid - centre), 0.5f);
    }
    EXPECT_EQ(collider.box.min, (Point3{-1, -1, 0}));
    EXPECT_EQ(collider.box.max, (Point3{1, 1, 2}));
}

TEST(BuiltinShapes, MortarRocketFliesNoseFirstAlongY) {
    const Shape shape = read_shape("models/projectiles/mortarrocket.dts");
    const Point3 size = shape.bounds.max - shape.bounds.min;
    // Longer along y than three times its width or height, so a model turned to another axis
    // fails.
    EXPECT_GT(size.y, 3.0f * size.x);
    EXPECT_GT(size.y, 3.0f * size.z);
    // The nose is the far end along +y; the hot nozzle is the glowing one.
    EXPECT_GT(shape.bounds.max.y, -shape.bounds.min.y);
    // Fatal, because the second material is read below; the order of the two materials matters
    // here.
    ASSERT_EQ(shape.materials.size(), 2u);
    EXPECT_EQ(shape.materials[1].name, "mortarrockethot.png");
    EXPECT_NE(shape.materials[1].flags & 0x08u, 0u);  // drawn additive
}

TEST(BuiltinShapes, EveryPictureDecodesAtAPowerOfTwoSize) {
    for (const char* path : kPictures) {
        SCOPED_TRACE(path);
        std::string why;
        const auto picture = test::decode_png(read_builtin(path), &why);
        ASSERT_TRUE(picture.has_value()) << why;
        const int w = picture->width;
        EXPECT_EQ(w, picture->height);
        // A power of two shares no bit with the number below it: 256 & 255 is 0, but 96 & 95 is
        // 64. Zero would pass that test too and is kept out by the lower limit of 8.
        EXPECT_TRUE(w >= 8 && w <= 512 && (w & (w - 1)) == 0) << w;
    }
}

TEST(BuiltinShapes, GlowPicturesFadeToTransparentCorners) {
    for (const char* path : kGlowPictures) {
        SCOPED_TRACE(path);
        const auto picture = test::decode_png(read_builtin(path));
        ASSERT_TRUE(picture.has_value());
        // Checked apart from the pixels, which are indexed below as four bytes each.
        EXPECT_EQ(picture->channels, 4);
        const int w = picture->width;
        const int h = picture->height;
        const std::vector<std::uint8_t>& pixels = picture->rgba;
        // Rows follow one another without padding, and alpha is the fourth byte. At width 64 the
        // texel (1, 2) has its alpha at (2 * 64 + 1) * 4 + 3 = 519.
        const auto alpha = [&](int x, int y) { return pixels[(y * w + x) * 4 + 3]; };
        // Two opposite corners stand for all four.
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(w - 1, h - 1), 0);
        int opaque = 0;
        for (int i = 0; i < w * h; ++i) {
            // Counts texels that are more than half opaque. One is enough, and it rules out a
            // picture that is transparent throughout and would pass the corner checks.
            opaque += pixels[i * 4 + 3] > 128;
        }
        EXPECT_GT(opaque, 0);
    }
    // The two lanterns share one glow.
    EXPECT_EQ(read_builtin("models/props/halloween/lantern_glow.png"),
              read_builtin("models/props/halloween/lantern_tall_glow.png"));
}

}  // namespace
}  // namespace kr::assets
