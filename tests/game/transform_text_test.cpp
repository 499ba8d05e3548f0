/*
 * Checks the conversions between transform texts, object fields and poses: reading numbers,
 * joining and splitting position and rotation texts, and turning matrices into text and back. Two
 * angle units meet here: seven-number transform texts hold radians, while separate rotation texts
 * hold degrees, so going from one form to the other changes the unit. Most written numbers keep
 * six significant digits, so matrices that went through text are compared with a tolerance.
 */
#include "game/transform_text.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::game {
namespace {

using assets::Point3;

void expect_near(const Point3& got, const Point3& want, double tol = 1e-5) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

assets::FieldRecord object_with(assets::FieldList fields) {
    assets::FieldRecord record;
    record.class_name = "InteriorInstance";
    record.name = "prop";
    record.fields = std::move(fields);
    return record;
}

TEST(TransformText, TeamColourNamesFoldOnlyAsciiCase) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> team;
    };
    // Empty braces stand for no team. Blanks are not trimmed, and neither a prefix nor a longer
    // word is accepted; only the four names, in any case, give 0 to 3.
    const Case kCases[] = {
        {"red", 0u},    {"green", 1u}, {"blue", 2u}, {"purple", 3u}, {"Purple", 3u},
        {"PURPLE", 3u}, {" red", {}},  {"red ", {}}, {"", {}},       {"orange", {}},
        {"redd", {}},   {"re", {}},    {"0", {}},    {"BLUE\n", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_team_color(c.text), c.team);
    }
}

TEST(TransformText, NumberWordsSplitAtUnicodeWhiteSpaceAndReadLeniently) {
    struct Case {
        const char* text;
        std::vector<double> numbers;
    };
    const Case kCases[] = {
        {"", {}},
        {" \t\n ", {}},
        {"1 2 3", {1, 2, 3}},
        {"  1   -2.5\t\t3e2  ", {1, -2.5, 300}},
        {"a 2 3", {0, 2, 3}},
        {"1.5x 2e 0x10", {1.5, 2, 0}},
        {"1\u00a02\u30003\u20284", {1, 2, 3, 4}},  // no-break, ideographic, line separator
        {"4\xc3\xa9 5", {4, 5}},                   // a letter after the number is no blank
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_f64_words(c.text), c.numbers);
        std::vector<float> narrow;
        for (const double d : c.numbers) {
            narrow.push_back(static_cast<float>(d));
        }
        EXPECT_EQ(parse_float_list(c.text), narrow);
    }
}

TEST(TransformText, AxisAngleTextTurnsDegreesIntoExactRadians) {
    struct Case {
        const char* text;
        const char* want;
    };
    // The axis is copied without normalising, and large or tiny values are written without an
    // exponent. The count must be exactly four: three and five words both give the default 0 0 1
    // 0, while a bad word among four only reads as 0.
    const Case kCases[] = {
        {"0 0 1 180", "0 0 1 3.141592653589793"},
        {"0 0 1 90", "0 0 1 1.5707963267948966"},
        {"1 0.5 -2 0", "1 0.5 -2 0"},
        {"0.1 1e3 x 1", "0.1 1000 0 0.017453292519943295"},
        {"1e21 1e-7 0 0", "1000000000000000000000 0.0000001 0 0"},
        {"0 0 1", "0 0 1 0"},
        {"0 0 1 90 5", "0 0 1 0"},
        {"", "0 0 1 0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_axis_angle_text(c.text), c.want);
    }
}

TEST(TransformText, RotationFromTextNeedsSevenNumbers) {
    const TextPose short_text = rotation_from_text("1 2 3");
    EXPECT_EQ(short_text.position, (Point3{1, 2, 3}));
    EXPECT_FALSE(short_text.has_rotation);
    // With too few numbers the matrix stays value-initialised, so has_rotation is what tells a
    // real rotation from a missing one.
    EXPECT_EQ(short_text.rotation, RotationMatrix{});

    const TextPose six = rotation_from_text("1 2 3 0 0 1");
    EXPECT_FALSE(six.has_rotation);

    const TextPose one = rotation_from_text("5");
    EXPECT_EQ(one.position, (Point3{5, 0, 0}));

    // All seven numbers are there, so this counts as a rotation, but an axis of length zero turns
    // nothing and gives the identity.
    const TextPose zero_axis = rotation_from_text("1 2 3 0 0 0 1");
    EXPECT_TRUE(zero_axis.has_rotation);
    EXPECT_EQ(zero_axis.rotation, kIdentityRotation);
}

TEST(TransformText, RotationFromTextTurnsByMinusTheAngle) {
    const TextPose pose = rotation_from_text("0 0 0 0 0 1 1.5708");
    ASSERT_TRUE(pose.has_rotation);
    // 1.5708 is about 4e-6 more than a quarter turn, which the tolerance of 1e-5 covers.
    expect_near(pose.rotation[0], {0, -1, 0});
    expect_near(pose.rotation[1], {1, 0, 0});
    expect_near(pose.rotation[2], {0, 0, 1});

    // The axis is normalised: a long axis turns the same way.
    const TextPose long_axis = rotation_from_text("0 0 0 0 0 7 1.5708");
    for (int i = 0; i < 3; ++i) {
        expect_near(long_axis.rotation[i], pose.rotation[i], 1e-6);
    }
}

TEST(TransformText, JoinWritesRadiansAndKeepsTheAxisAsWritten) {
    struct Case {
        const char* position;
        const char* rotation;
        const char* want;
    };
    // A zero axis, or fewer than four rotation numbers, gives 1 0 0 0, not the 0 0 1 0 of
    // parse_axis_angle_text; numbers beyond the fourth are ignored. Exponents are written with
    // three digits, and 1000 degrees becomes 17.4533 radians.
    const Case kCases[] = {
        {"1 2 3", "0 0 1 90", "1 2 3 0 0 1 1.5708"},
        {"1 2 3", "0 0 0 45", "1 2 3 1 0 0 0"},
        {"0 0 0", "0 0 2 90", "0 0 0 0 0 2 1.5708"},
        {"1 2", "0 0 1", "1 2 0 1 0 0 0"},
        {"", "", "0 0 0 1 0 0 0"},
        {"a 2 3 4", "1 0 0 -45 9", "0 2 3 1 0 0 -0.785398"},
        {"1234567 0.1 -0", "0 1 0 1e3", "1.23457e+006 0.1 -0 0 1 0 17.4533"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.position << " | " << c.rotation);
        EXPECT_EQ(join_transform_text(c.position, c.rotation), c.want);
    }
}

TEST(TransformText, SplitReplacesOnlyTheTextsItHasNumbersFor) {
    struct Case {
        const char* text;
        const char* position;
        const char* rotation;
    };
    // The position needs three numbers and the rotation seven; with fewer, that text is left
    // alone, and an eighth number is ignored. 1.5708 × 180 / π = 90.0002, so a quarter turn that
    // went through join does not come back as exactly 90.
    const Case kCases[] = {
        {"1 2 3 0 0 1 1.5708", "1 2 3", "0 0 1 90.0002"},
        {"5 6", "old position", "old rotation"},
        {"", "old position", "old rotation"},
        {"1 2 3", "1 2 3", "old rotation"},
        {"1 2 3 4 5 6", "1 2 3", "old rotation"},
        {"1.25 x 3 0 1 0 3.14159265358979 99", "1.25 0 3", "0 1 0 180"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string position = "old position";
        std::string rotation = "old rotation";
        split_transform_text(c.text, position, rotation);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(rotation, c.rotation);
    }
}

TEST(TransformText, PoseTextOfIdentityAndOfATurnAboutZ) {
    EXPECT_EQ(pose_transform_text({1, 2, 3}, kIdentityRotation), "1 2 3 0 0 1 0");
    // The same rotation as the text it came from, axis and angle both negated.
    const TextPose pose = rotation_from_text("0 0 0 0 0 1 0.5");
    EXPECT_EQ(pose_transform_text({0, 0, 0}, pose.rotation), "0 0 0 0 0 -1 -0.5");
}

TEST(TransformText, PoseTextDescribesTheSameRotationInEveryQuaternionBranch) {
    // Turns large and small about each axis and a skew one, so that every
    // case of the matrix-to-quaternion conversion is taken.
    const char* const kTexts[] = {
        "0 0 0 1 0 0 0.3",     "0 0 0 1 0 0 3.0",        "0 0 0 0 1 0 2.5",    "0 0 0 0 1 0 -0.7",
        "0 0 0 0 0 1 3.1",     "0 0 0 0 0 1 -1.2",       "0 0 0 1 2 3 1.0",    "0 0 0 -1 0.5 2 2.9",
        "0 0 0 1 1 0 3.14159", "0 0 0 0.2 -0.9 0.1 4.5", "0 0 0 3 -1 -2 -2.2",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        const RotationMatrix m = rotation_from_text(text).rotation;
        // Matrices are compared, not texts, because the text may come back with axis and angle
        // both negated. Rounding to six digits on the way costs accuracy, hence the wider 1e-4.
        const TextPose back = rotation_from_text(pose_transform_text({0, 0, 0}, m));
        ASSERT_TRUE(back.has_rotation);
        for (int i = 0; i < 3; ++i) {
            expect_near(back.rotation[i], m[i], 1e-4);
        }
    }
}

TEST(TransformText, PoseFieldTextsWriteDegrees) {
    const PoseFieldTexts identity = pose_field_texts({1, 2, 3}, kIdentityRotation);
    EXPECT_EQ(identity.position, "1 2 3");
    EXPECT_EQ(identity.rotation, "0 0 1 0");

    const PoseFieldTexts turned =
        pose_field_texts({-1.5f, 0, 1e7f}, rotation_from_text("0 0 0 0 0 1 0.5").rotation);
    EXPECT_EQ(turned.position, "-1.5 0 1e+007");
    EXPECT_EQ(turned.rotation, "0 0 -1 -28.6479");
}

TEST(TransformText, ObjectTransformTextPassesThroughDegrees) {
    const RotationMatrix m = rotation_from_text("0 0 0 0 0 1 0.5").rotation;
    // -28.6479 degrees back in radians is -0.49999..., written -0.5.
    EXPECT_EQ(object_transform_text({4, 5, 6}, m), "4 5 6 0 0 -1 -0.5");
    EXPECT_EQ(object_transform_text({1, 2, 3}, kIdentityRotation), "1 2 3 0 0 1 0");
}

TEST(TransformText, ObjectTransformFromFields) {
    struct Case {
        const char* name;
        assets::FieldList fields;
        Transform want;
    };
    // Rows 0 to 2 are the rotation rows, each multiplied by its own scale, and row 3 is the
    // unscaled position: a quarter turn has row 0 (0, −1, 0), which a scale of 2 makes (0, −2, 0).
    // A position or scale with two numbers is dropped whole, unlike in rotation_from_text, where
    // missing coordinates read as 0.
    const Case kCases[] = {
        {"no fields", {}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}},
        {"turn about z",
         {{"rotation", "0 0 1 90"}},
         {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}}}},
        {"doubled", {{"scale", "2 2 2"}}, {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, 0}}}},
        {"scale per axis", {{"scale", "1 2 3"}}, {{{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 0, 0}}}},
        {"two scale numbers", {{"scale", "2 2"}}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}},
        {"two position numbers",
         {{"position", "5 6"}},
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}},
        {"word that is no number",
         {{"position", "a 2 3"}},
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 2, 3}}}},
        {"zero axis", {{"rotation", "0 0 0 90"}}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}},
        {"keys in any case, first wins",
         {{"POSITION", "1 2 3"}, {"position", "9 9 9"}, {"Scale", "3 3 3"}},
         {{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {1, 2, 3}}}},
        {"turn and scale",
         {{"position", "1 2 3"}, {"rotation", "0 0 5 90"}, {"scale", "2 3 4"}},
         {{{0, -2, 0}, {3, 0, 0}, {0, 0, 4}, {1, 2, 3}}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Transform got = read_object_transform(object_with(c.fields));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            expect_near(got[i], c.want[i]);
        }
    }
}

}  // namespace
}  // namespace kr::game
