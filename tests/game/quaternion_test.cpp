/*
 * Checks two ways of turning vectors: the rotation that carries one direction onto another, and
 * the turn of a vector about an axis by an angle. Both run tables of cases and compare within
 * 1e-6, since the results pass through float rounding.
 */
#include "game/quaternion.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/expect_near.h"

namespace kr::game {
namespace {

// Compares the images of x, y and z in turn, and the traced index tells which axis went wrong.
void expect_rotation(const RotationMatrix& got, const RotationMatrix& want) {
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        test::expect_near(got[i], want[i], 1e-6f);
    }
}

TEST(RotationOnto, TurnsFromOntoToTheShortWay) {
    struct Case {
        const char* name;
        Vec3 from;
        Vec3 to;
        // Axis for opposite directions, where the cross product vanishes and cannot supply one.
        Vec3 half_turn;
        RotationMatrix want;  // the images of x, y and z
    };
    // Brings (0, 1, 1e-4) to unit length, its squared length being 1 + 1e-8.
    const float s = 1.0f / std::sqrt(1.0f + 1e-8f);
    const Case cases[] = {
        {"onto itself", {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, kIdentityRotation},
        // Within the parallel limit: the identity itself, not a turn by a
        // few ten-thousandths of a radian.
        {"nearly onto itself", {0, 1, 0}, {0, s, 1e-4f * s}, {0, 0, 1}, kIdentityRotation},
        {"opposite: the half turn given",
         {0, 1, 0},
         {0, -1, 0},
         {0, 0, 1},
         {Vec3{-1, 0, 0}, Vec3{0, -1, 0}, Vec3{0, 0, 1}}},
        {"opposite of +z",
         {0, 0, 1},
         {0, 0, -1},
         {0, 1, 0},
         {Vec3{-1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, -1}}},
        // A quarter turn about -z takes +y to +x.
        {"square", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {Vec3{0, -1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}}},
        // About +y by atan(0.6 / 0.8); y stays.
        {"general",
         {0, 0, 1},
         {0.6f, 0, 0.8f},
         {0, 1, 0},
         {Vec3{0.8f, 0, -0.6f}, Vec3{0, 1, 0}, Vec3{0.6f, 0, 0.8f}}},
        {"zero vector", {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, kIdentityRotation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_rotation(rotation_onto(c.from, c.to, c.half_turn), c.want);
    }
}

// A positive angle turns x towards y about +z, and a negative one turns back.
TEST(RotateAboutAxis, TurnsRightHandedAndKeepsTheAxis) {
    constexpr float kQuarter = 1.5707963f;
    struct Case {
        const char* name;
        Vec3 v;
        Vec3 axis;
        float radians;
        Vec3 want;
    };
    // Makes (h, 0, h) a unit vector, since h squared twice is 1.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"x a quarter about z", {1, 0, 0}, {0, 0, 1}, kQuarter, {0, 1, 0}},
        {"y a quarter back about z", {0, 1, 0}, {0, 0, 1}, -kQuarter, {1, 0, 0}},
        {"z a half about x", {0, 0, 1}, {1, 0, 0}, 2.0f * kQuarter, {0, 0, -1}},
        {"the axis itself", {h, 0, h}, {h, 0, h}, 1.0f, {h, 0, h}},
        {"no turn", {1, 2, 3}, {0, 1, 0}, 0.0f, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::expect_near(rotate_about_axis(c.v, c.axis, c.radians), c.want, 1e-6f);
    }
}

}  // namespace
}  // namespace kr::game
