#pragma once

#include <array>

#include "assets/dts.h"

// The renderer's 4 x 4 matrix: sixteen floats, four columns, column 0
// first, so that element i is column i / 4, row i % 4. Points are column
// vectors; A x B applies B first. This is the layout the shaders read from
// the instance and pose buffers, so records copy it as it is.
namespace kr::render {

using Mat4 = std::array<float, 16>;

inline constexpr Mat4 kIdentity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Mat4 kZero{};

constexpr float& at(Mat4& m, int column, int row) {
    return m[static_cast<std::size_t>(column * 4 + row)];
}
constexpr float at(const Mat4& m, int column, int row) {
    return m[static_cast<std::size_t>(column * 4 + row)];
}

Mat4 multiply(const Mat4& a, const Mat4& b);

// The general inverse (cofactors over the determinant). A singular matrix
// gives the zero matrix, which hides whatever it would place.
Mat4 inverse(const Mat4& m);

Mat4 transpose(const Mat4& m);

// A shape's 3 x 4 affine rows with (0, 0, 0, 1) added as the last row.
Mat4 from_node_transform(const assets::NodeTransform& t);

// The node matrix of a rotation and a translation. The rotation is the
// shape file's convention (the transpose of the textbook matrix of q,
// divided by q's squared length so that any non-zero q is a pure
// rotation; no axis part at all is the identity).
Mat4 node_matrix(const assets::Quat& q, const assets::Point3& t);

// The rotation of q alone, no translation.
Mat4 rotation_matrix(const assets::Quat& q);

assets::Point3 transform_point(const Mat4& m, const assets::Point3& p);

// The length of column 0, 1 or 2 (an axis of the transform), and the
// largest of the three, a column that is not a number left out.
float column_length(const Mat4& m, int column);
float largest_axis_scale(const Mat4& m);

// Whether a sphere lies wholly beyond one of the four side planes of the
// frustum of `view_proj` (world to clip space of a perspective view): it
// then covers no pixel of the view. The side planes meet at the eye, so a
// sphere wholly behind the eye is beyond one of them too.
bool sphere_outside_view(const Mat4& view_proj, const assets::Point3& centre, float radius);

}  // namespace kr::render
