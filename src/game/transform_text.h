#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/registry.h"
#include "assets/dts.h"

// Poses written as text and back. Mission objects carry a position text
// "x y z", a rotation text "ax ay az angle" (degrees) and a scale text
// "sx sy sz"; the match rules and the host pass one transform text
// "x y z ax ay az angle" (radians). A text with axis a and angle θ stands for
// the right-handed rotation by −θ about a / |a|. None of these fails: words
// that are not numbers read as 0 and missing numbers take defaults.
namespace kr::game {

// A rotation as its columns: the images of the x, y and z axes.
using RotationMatrix = std::array<assets::Point3, 3>;

// An affine map as four columns: the images of the x, y and z axes (rotation
// times scale), then the translation.
using Transform = std::array<assets::Point3, 4>;

inline constexpr RotationMatrix kIdentityRotation{{
    {1.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 1.0f},
}};

// The numbers of a text: its words between runs of Unicode white space, each
// read with parse_number_lenient (0 for a word that does not start with a
// number). A blank text gives none.
std::vector<double> parse_f64_words(std::string_view text);

// The same words, each read with parse_f32_lenient.
std::vector<float> parse_float_list(std::string_view text);

// "red", "green", "blue" and "purple" in any ASCII case: team 0 to 3.
// Nothing else, not even the word with blanks around it.
std::optional<std::uint32_t> parse_team_color(std::string_view text);

// A rotation text in degrees as the same four numbers with the angle in
// radians, each in its shortest exact decimal form without exponent; "0 0 1 0"
// unless the text holds exactly four numbers.
std::string parse_axis_angle_text(std::string_view rotation_text);

struct TextPose {
    assets::Point3 position;
    // Set when the text holds the rotation's four numbers. Without them the
    // matrix is all zeros and the caller keeps the pose it had.
    bool has_rotation = false;
    RotationMatrix rotation{};
};

// A transform text read at 32-bit precision.
TextPose rotation_from_text(std::string_view transform_text);

// A position text and a rotation text (degrees) as one transform text. The
// axis stays as written; a rotation without four numbers or with a zero axis
// becomes axis 1 0 0 and angle 0.
std::string join_transform_text(std::string_view position_text, std::string_view rotation_text);

// The position text and the rotation text (degrees) of a transform text. Each
// is replaced only when the text holds its numbers (three for the position,
// seven for the rotation) and otherwise keeps its value.
void split_transform_text(std::string_view transform_text, std::string& position_text,
                          std::string& rotation_text);

// A pose as a transform text. The rotation comes out as the quaternion's axis
// with its angle negated, or as "0 0 1 0" for no turn at all.
std::string pose_transform_text(const assets::Point3& position, const RotationMatrix& rotation);

struct PoseFieldTexts {
    std::string position;
    std::string rotation;  // degrees
};

// A pose as the position and rotation texts of a mission object.
PoseFieldTexts pose_field_texts(const assets::Point3& position, const RotationMatrix& rotation);

// A pose as a transform text by way of its field texts, so the angle is
// rounded to six digits in degrees and again in radians: the text the host
// reports for an object.
std::string object_transform_text(const assets::Point3& position, const RotationMatrix& rotation);

// The placement from a mission object's number lists: the first three
// position numbers (else the origin), the rotation by minus the angle in
// degrees about the normalised axis (else none), and the axes scaled by the
// first three scale numbers (else 1).
Transform compose_transform(const std::vector<float>& position, const std::vector<float>& rotation,
                            const std::vector<float>& scale);

// The placement of a mission object from its "position", "rotation" and
// "scale" fields (first match, key case ignored; absent fields are blank).
Transform read_object_transform(const assets::FieldRecord& object);

}  // namespace kr::game
