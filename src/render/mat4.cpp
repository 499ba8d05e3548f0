/*
 * Builds, combines and inverts column-major matrices, and answers a few geometric questions about
 * them. Element access goes through at(), which takes the column before the row, the reverse of
 * the usual written order. Matrices from shape nodes start as rows and are turned into columns by
 * one conversion that the rotation and node builders share. Each function returns a new value and
 * leaves its arguments as they were.
 */
#include "render/mat4.h"

#include <algorithm>
#include <cmath>

namespace kr::render {

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += at(a, k, r) * at(b, c, k);
            }
            at(out, c, r) = sum;
        }
    }
    return out;
}

Mat4 inverse(const Mat4& m) {
    // Cofactor expansion over the 2 x 2 sub-determinants of the upper and
    // the lower pair of rows; e(row, column) reads the column-major storage.
    const auto e = [&](int row, int column) { return at(m, column, row); };
    // s0 to s5 come from rows 0 and 1, c0 to c5 from rows 2 and 3, both over the column pairs 01,
    // 02, 03, 12, 13, 23 in that order.
    const float s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    const float s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    const float s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    const float s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    const float s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    const float s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    const float c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    const float c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    const float c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    const float c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    const float c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    const float c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    // Each product joins complementary column pairs, such as 01 with 23. For a diagonal of 2, 4,
    // 5, 1 only s0 = 8 and c5 = 5 count, so the determinant is 40 and r[0][0] becomes 4 * 5 / 40 =
    // 0.5.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The second test catches NaN, which differs from itself. Only an exact zero counts as
    // singular; a tiny determinant is still divided by.
    if (det == 0.0f || det != det) {
        return kZero;
    }
    const float k = 1.0f / det;
    float r[4][4];
    r[0][0] = (e(1, 1) * c5 - e(1, 2) * c4 + e(1, 3) * c3) * k;
    r[0][1] = (-e(0, 1) * c5 + e(0, 2) * c4 - e(0, 3) * c3) * k;
    r[0][2] = (e(3, 1) * s5 - e(3, 2) * s4 + e(3, 3) * s3) * k;
    r[0][3] = (-e(2, 1) * s5 + e(2, 2) * s4 - e(2, 3) * s3) * k;
    r[1][0] = (-e(1, 0) * c5 + e(1, 2) * c2 - e(1, 3) * c1) * k;
    r[1][1] = (e(0, 0) * c5 - e(0, 2) * c2 + e(0, 3) * c1) * k;
    r[1][2] = (-e(3, 0) * s5 + e(3, 2) * s2 - e(3, 3) * s1) * k;
    r[1][3] = (e(2, 0) * s5 - e(2, 2) * s2 + e(2, 3) * s1) * k;
    r[2][0] = (e(1, 0) * c4 - e(1, 1) * c2 + e(1, 3) * c0) * k;
    r[2][1] = (-e(0, 0) * c4 + e(0, 1) * c2 - e(0, 3) * c0) * k;
    r[2][2] = (e(3, 0) * s4 - e(3, 1) * s2 + e(3, 3) * s0) * k;
    r[2][3] = (-e(2, 0) * s4 + e(2, 1) * s2 - e(2, 3) * s0) * k;
    r[3][0] = (-e(1, 0) * c3 + e(1, 1) * c1 - e(1, 2) * c0) * k;
    r[3][1] = (e(0, 0) * c3 - e(0, 1) * c1 + e(0, 2) * c0) * k;
    r[3][2] = (-e(3, 0) * s3 + e(3, 1) * s1 - e(3, 2) * s0) * k;
    r[3][3] = (e(2, 0) * s3 - e(2, 1) * s1 + e(2, 2) * s0) * k;
    // r[i][j] is row i, column j of the inverse.
    Mat4 out{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            at(out, column, row) = r[row][column];
        }
    }
    return out;
}

Mat4 transpose(const Mat4& m) {
    Mat4 out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            at(out, r, c) = at(m, c, r);
        }
    }
    return out;
}

Mat4 from_node_transform(const assets::NodeTransform& t) {
    // Starting from the identity supplies the last row, which the loops below never write.
    Mat4 out = kIdentity;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            at(out, c, r) = t[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        }
    }
    return out;
}

Mat4 node_matrix(const assets::Quat& q, const assets::Point3& t) {
    return from_node_transform(assets::quat_to_matrix(q, t));
}

Mat4 rotation_matrix(const assets::Quat& q) {
    return node_matrix(q, {});
}

// Near and far planes are not tested, and a sphere outside a corner of the frustum may pass all
// four tests, so false does not prove that it is visible.
bool sphere_outside_view(const Mat4& view_proj, const assets::Point3& centre, float radius) {
    // Each side plane is clip w + x, w - x, w + y or w - y at zero.
    for (int row = 0; row < 2; ++row) {
        for (const float sign : {1.0f, -1.0f}) {
            float n[4];
            for (int column = 0; column < 4; ++column) {
                n[column] = at(view_proj, column, 3) + sign * at(view_proj, column, row);
            }
            const float distance = n[0] * centre.x + n[1] * centre.y + n[2] * centre.z + n[3];
            const float scale = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // The plane normal is not of unit length, so the radius is scaled instead. With a
            // distance of -6 and a normal of length 2, a radius of 2 is outside (-6 < -4), while a
            // radius of 3 just touches and is kept. A NaN distance also compares false and keeps
            // the sphere.
            if (distance < -radius * scale) {
                return true;
            }
        }
    }
    return false;
}

float column_length(const Mat4& m, int column) {
    const float x = at(m, column, 0);
    const float y = at(m, column, 1);
    const float z = at(m, column, 2);
    return std::sqrt(x * x + y * y + z * z);
}

float largest_axis_scale(const Mat4& m) {
    float scale = 0.0f;
    for (int column = 0; column < 3; ++column) {
        const float length = column_length(m, column);
        // False only for NaN. If all three lengths are NaN the result stays 0.
        if (length == length) {
            scale = std::max(scale, length);
        }
    }
    return scale;
}

// Takes the point's w as 1 and ignores the matrix's last row, with no perspective divide, so it
// suits affine transforms and not projections.
assets::Point3 transform_point(const Mat4& m, const assets::Point3& p) {
    return {at(m, 0, 0) * p.x + at(m, 1, 0) * p.y + at(m, 2, 0) * p.z + at(m, 3, 0),
            at(m, 0, 1) * p.x + at(m, 1, 1) * p.y + at(m, 2, 1) * p.z + at(m, 3, 1),
            at(m, 0, 2) * p.x + at(m, 1, 2) * p.y + at(m, 2, 2) * p.z + at(m, 3, 2)};
}

}  // namespace kr::render
