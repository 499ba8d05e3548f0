/*
 * Converts poses between text and matrices. Field texts hold a position and, separately, an axis
 * with an angle in degrees; a transform text holds seven numbers: position, axis and an angle in
 * radians. Angles in text run opposite to those of the quaternions used here, so the sign flips
 * wherever text becomes a matrix or a matrix becomes text, but not between two texts. Changing the
 * sign in one direction alone would break the round trip.
 */
#include "game/transform_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "assets/field_list.h"
#include "game/angles.h"
#include "game/params.h"
#include "game/quaternion.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/step_math.h"

namespace kr::game {

namespace {

using assets::Point3;

// The shortest decimal that reads back to the same double, without exponent;
// whole numbers carry no fraction.
std::string shortest_fixed(double x) {
    // Fixed notation needs the room: 1e308 alone takes 309 digits.
    char buf[512];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    if (r.ec != std::errc{}) {
        return platform::format_f64(x);  // not reached: every double fits
    }
    return std::string(buf, r.ptr);
}

std::string join_numbers(const double* values, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += platform::format_f64(values[i]);
    }
    return out;
}

// Cuts the text at single spaces into at most max_pieces pieces, the last
// holding the rest.
std::vector<std::string_view> cut_at_spaces(std::string_view text, std::size_t max_pieces) {
    // The pieces are views into the caller's text, which must outlive them. Adjacent spaces give
    // an empty piece, and an empty text gives one empty piece. With a limit of 4, "1 2 3 0 0 1 0"
    // becomes "1", "2", "3" and "0 0 1 0".
    std::vector<std::string_view> pieces;
    while (pieces.size() + 1 < max_pieces) {
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos) {
            break;
        }
        pieces.push_back(text.substr(0, space));
        text.remove_prefix(space + 1);
    }
    pieces.push_back(text);
    return pieces;
}

}  // namespace

// Each word adds one entry whatever the lenient parser makes of it, so the size checks in the
// callers count words, not well-formed numbers.
std::vector<double> parse_f64_words(std::string_view text) {
    std::vector<double> numbers;
    assets::for_each_white_space_word(text, [&](std::string_view word) {
        numbers.push_back(platform::parse_number_lenient(word));
    });
    return numbers;
}

std::vector<float> parse_float_list(std::string_view text) {
    std::vector<float> numbers;
    assets::for_each_white_space_word(
        text, [&](std::string_view word) { numbers.push_back(platform::parse_f32_lenient(word)); });
    return numbers;
}

// The result is the position in kColors, and the whole text must match apart from case: "Blue"
// gives 2.
std::optional<std::uint32_t> parse_team_color(std::string_view text) {
    static constexpr std::string_view kColors[] = {"red", "green", "blue", "purple"};
    const std::string lower = to_ascii_lower(text);
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (lower == kColors[i]) {
            return i;
        }
    }
    return std::nullopt;
}

// Turns degrees into radians and keeps axis and sign as given: "0 0 1 90" ends in about 1.5708.
// Any count other than four words gives the zero turn.
std::string parse_axis_angle_text(std::string_view rotation_text) {
    const std::vector<double> n = parse_f64_words(rotation_text);
    if (n.size() != 4) {
        return "0 0 1 0";
    }
    return shortest_fixed(n[0]) + ' ' + shortest_fixed(n[1]) + ' ' + shortest_fixed(n[2]) + ' ' +
           shortest_fixed(n[3] * kDegToRadDouble);
}

TextPose rotation_from_text(std::string_view transform_text) {
    const std::vector<float> n = parse_float_list(transform_text);
    const auto number = [&](std::size_t i) { return i < n.size() ? n[i] : 0.0f; };
    TextPose pose;
    pose.position = {number(0), number(1), number(2)};
    // With fewer than seven numbers the position still counts, its absent components read as 0,
    // but has_rotation is not set.
    if (n.size() < 7) {
        return pose;
    }
    pose.has_rotation = true;
    const Point3 a{n[3], n[4], n[5]};
    const float len2 = a.x * a.x + a.y * a.y + a.z * a.z;
    // An axis shorter than about 1e-6 has no usable direction, and dividing by its length would
    // blow up; the pose then counts as having a rotation, the identity.
    if (len2 < 1e-12f) {
        pose.rotation = kIdentityRotation;
        return pose;
    }
    const float len = std::sqrt(len2);
    // The angle is already in radians; its sign is flipped here and flipped back by
    // pose_transform_text.
    const float half = -n[6] / 2.0f;
    const float s = platform::sin(half);
    pose.rotation =
        quaternion_to_matrix({a.x / len * s, a.y / len * s, a.z / len * s, platform::cos(half)});
    return pose;
}

std::string join_transform_text(std::string_view position_text, std::string_view rotation_text) {
    const std::vector<double> p = parse_f64_words(position_text);
    const std::vector<double> r = parse_f64_words(rotation_text);
    double out[7] = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < 3 && i < p.size(); ++i) {
        out[i] = p[i];
    }
    // A zero axis, or fewer than four words, keeps the default turn of 0 about x. Words after the
    // fourth are ignored, unlike in parse_axis_angle_text.
    if (r.size() >= 4 && r[0] * r[0] + r[1] * r[1] + r[2] * r[2] > 0.0) {
        out[3] = r[0];
        out[4] = r[1];
        out[5] = r[2];
        out[6] = r[3] * kDegToRadDouble;
    }
    return join_numbers(out, 7);
}

void split_transform_text(std::string_view transform_text, std::string& position_text,
                          std::string& rotation_text) {
    // The numbers are copied out before either output is written. An output the text has too few
    // numbers for keeps its old value, so three to six numbers replace the position alone.
    const std::vector<double> n = parse_f64_words(transform_text);
    if (n.size() >= 3) {
        position_text = join_numbers(n.data(), 3);
    }
    if (n.size() >= 7) {
        const double rotation[4] = {n[3], n[4], n[5], n[6] * kRadToDegDouble};
        rotation_text = join_numbers(rotation, 4);
    }
}

std::string pose_transform_text(const Point3& position, const RotationMatrix& rotation) {
    // mAB is component B of column A (the image of axis A).
    const double m00 = rotation[0].x, m01 = rotation[0].y, m02 = rotation[0].z;
    const double m10 = rotation[1].x, m11 = rotation[1].y, m12 = rotation[1].z;
    const double m20 = rotation[2].x, m21 = rotation[2].y, m22 = rotation[2].z;
    double q[4];  // x, y, z, w
    double t;
    // The four cases each build the quaternion around one component, with t four times its square.
    // The sign tests pick a case where t is at least 1, so the root and the division below stay
    // well away from zero. The identity takes the last case: t = 4, k = 0.25, q = (0, 0, 0, 1).
    if (m22 <= 0.0) {
        if (m11 - m00 <= 0.0) {
            t = 1.0 - m22 - (m11 - m00);
            q[0] = t, q[1] = m01 + m10, q[2] = m02 + m20, q[3] = m12 - m21;
        } else {
            t = 1.0 - m22 + (m11 - m00);
            q[0] = m01 + m10, q[1] = t, q[2] = m12 + m21, q[3] = m20 - m02;
        }
    } else {
        if (m11 + m00 <= 0.0) {
            t = 1.0 + m22 - (m11 + m00);
            q[0] = m02 + m20, q[1] = m12 + m21, q[2] = t, q[3] = m01 - m10;
        } else {
            t = 1.0 + m22 + (m11 + m00);
            q[0] = m12 - m21, q[1] = m20 - m02, q[2] = m01 - m10, q[3] = t;
        }
    }
    const double k = 0.5 / std::sqrt(t);
    for (double& c : q) {
        c *= k;
    }
    // The matrix comes from 32-bit floats and is only nearly orthonormal, so the quaternion is
    // brought back to unit length.
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q) {
        c /= norm;
    }

    double angle = 0.0;
    double axis[3] = {1.0, 0.0, 0.0};
    const double s = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    if (s >= 1e-8) {
        // atan2 stays accurate for small turns and also takes a negative q[3], which gives an
        // angle above half a turn. For a quarter turn that takes x to y, s and q[3] are both about
        // 0.7071, the angle is about 1.5708 and the text ends in "0 0 1" and about -1.5708.
        angle = 2.0 * platform::atan2(s, q[3]);
        axis[0] = q[0] / s, axis[1] = q[1] / s, axis[2] = q[2] / s;
    }
    double out[7] = {position.x, position.y, position.z, 0.0, 0.0, 1.0, 0.0};
    // Below this the axis is mostly rounding noise, so the fixed "0 0 1 0" stands instead.
    if (std::fabs(angle) >= 1e-6) {
        out[3] = axis[0], out[4] = axis[1], out[5] = axis[2], out[6] = -angle;
    }
    return join_numbers(out, 7);
}

PoseFieldTexts pose_field_texts(const Point3& position, const RotationMatrix& rotation) {
    const std::string text = pose_transform_text(position, rotation);
    // The first three pieces go into the position text unchanged; the rest is parsed again for its
    // angle, so the degrees come from the printed radians and not from the matrix.
    const std::vector<std::string_view> pieces = cut_at_spaces(text, 4);
    PoseFieldTexts texts;
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            texts.position += ' ';
        }
        texts.position += i < pieces.size() ? std::string(pieces[i]) : std::string("0");
    }
    const std::string_view rest = pieces.size() > 3 ? pieces[3] : std::string_view("0 0 1 0");
    std::vector<double> n;
    for (const std::string_view piece : cut_at_spaces(rest, std::string_view::npos)) {
        n.push_back(platform::parse_number_lenient(piece));
    }
    if (n.size() == 4) {
        const double values[4] = {n[0], n[1], n[2], n[3] * kRadToDegDouble};
        texts.rotation = join_numbers(values, 4);
    } else {
        texts.rotation = "1 0 0 0";
    }
    return texts;
}

// Goes through the field texts on purpose of form: the result equals joining the position and
// rotation texts of the same pose, including any rounding in their printing.
std::string object_transform_text(const Point3& position, const RotationMatrix& rotation) {
    const PoseFieldTexts texts = pose_field_texts(position, rotation);
    return join_transform_text(texts.position, texts.rotation);
}

Transform compose_transform(const std::vector<float>& position, const std::vector<float>& rotation,
                            const std::vector<float>& scale) {
    RotationMatrix r = kIdentityRotation;
    if (rotation.size() >= 4) {
        const Point3 a{rotation[0], rotation[1], rotation[2]};
        const float len2 = a.x * a.x + a.y * a.y + a.z * a.z;
        if (len2 > 0.0f) {
            const float len = std::sqrt(len2);
            // Here the angle comes in degrees: 90 gives a half angle of about -0.785.
            const float half = rotation[3] * (-kDegToRad) * 0.5f;
            const float s = platform::sin(half);
            r = quaternion_to_matrix(
                {a.x / len * s, a.y / len * s, a.z / len * s, platform::cos(half)});
        }
    }
    const bool scaled = scale.size() >= 3;
    const float factor[3] = {scaled ? scale[0] : 1.0f, scaled ? scale[1] : 1.0f,
                             scaled ? scale[2] : 1.0f};
    Transform t;
    for (std::size_t i = 0; i < 3; ++i) {
        // Scales each column, the image of one object axis, so the scale acts along the object's
        // own axes before the turn.
        t[i] = {r[i].x * factor[i], r[i].y * factor[i], r[i].z * factor[i]};
    }
    t[3] = position.size() >= 3 ? Point3{position[0], position[1], position[2]} : Point3{};
    return t;
}

// An absent field yields an empty list, for which compose_transform uses the origin, no turn or
// scale 1.
Transform read_object_transform(const assets::FieldRecord& object) {
    const auto numbers = [&](std::string_view key) {
        const std::optional<std::string_view> value = assets::find_field_value(object, key);
        return parse_float_list(value.value_or(std::string_view()));
    };
    return compose_transform(numbers("position"), numbers("rotation"), numbers("scale"));
}

}  // namespace kr::game
