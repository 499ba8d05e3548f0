/*
 * Checks that smoothing brings neighbouring sky faces to one colour at their shared edges and
 * leaves the rest alone. Faces are square RGBA images, 0 to 3 being the walls and 4 the top. Each
 * test fills them with flat colours, smooths them in place and reads single red values back, so
 * any difference comes from the blending. Input of the wrong shape has to pass through untouched.
 */
#include "render/scene/sky_seams.h"

#include <gtest/gtest.h>

namespace kr::render::scene {
namespace {

using Faces = std::vector<std::vector<std::uint8_t>>;

// The alpha differs from the colours in use, so a blend that touched it would show.
Faces flat_faces(std::size_t n, std::uint8_t value, std::uint8_t alpha = 77) {
    std::vector<std::uint8_t> face(n * n * 4, value);
    for (std::size_t i = 3; i < face.size(); i += 4) {
        face[i] = alpha;
    }
    return Faces(5, face);
}

// Rows follow one another from the top, with four bytes a texel, red first.
std::uint8_t red(const Faces& faces, std::size_t f, std::size_t n, std::size_t x, std::size_t y) {
    return faces[f][(y * n + x) * 4];
}

TEST(SkySeams, EqualFacesStayUnchanged) {
    Faces faces = flat_faces(64, 90);
    const Faces before = faces;
    smooth_sky_seams(faces, 5, 64);
    EXPECT_EQ(faces, before);
}

TEST(SkySeams, AWhiteAndABlackWallMeetAtOneValueAndTheChangeFadesWithin32Texels) {
    const std::size_t n = 512;
    Faces faces = flat_faces(n, 128);
    std::fill(faces[0].begin(), faces[0].end(), 255);
    std::fill(faces[1].begin(), faces[1].end(), 0);
    // The fills above overwrote the alpha bytes as well, so they are set back to 77 for the check
    // at the end.
    for (auto& face : faces) {
        for (std::size_t i = 3; i < face.size(); i += 4) {
            face[i] = 77;
        }
    }
    smooth_sky_seams(faces, 5, n);
    // Seam 0: wall 0's right column meets wall 1's left column; well below
    // the top band the two edge texels agree.
    for (const std::size_t y : {100u, 300u, 500u}) {
        SCOPED_TRACE(y);
        // The tolerance of 1 leaves room for rounding on either side.
        EXPECT_NEAR(red(faces, 0, n, n - 1, y), red(faces, 1, n, 0, y), 1);
        // Deeper than the band, each wall keeps its own colour.
        EXPECT_EQ(red(faces, 0, n, n - 1 - 40, y), 255);
        EXPECT_EQ(red(faces, 1, n, 40, y), 0);
        // Inside the band, the change is partial.
        EXPECT_LT(red(faces, 0, n, n - 1 - 8, y), 255);
        EXPECT_GT(red(faces, 1, n, 8, y), 0);
    }
    for (const auto& face : faces) {
        for (std::size_t i = 3; i < face.size(); i += 4) {
            ASSERT_EQ(face[i], 77);
        }
    }
}

TEST(SkySeams, SmallFacesBlendOnlyTheTwoTexelsNextToTheEdge) {
    // n = 40: a band of 2 texels, an exact band of 2, a window of 3.
    const std::size_t n = 40;
    Faces faces = flat_faces(n, 128);
    std::fill(faces[0].begin(), faces[0].end(), 255);
    std::fill(faces[1].begin(), faces[1].end(), 0);
    smooth_sky_seams(faces, 5, n);
    // Columns n - 1 and n - 2 form the band and change; n - 3 is the first outside it and stays
    // 255, as does column 2 of wall 1 at 0.
    for (const std::size_t y : {10u, 20u, 30u}) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(red(faces, 0, n, n - 1, y), red(faces, 1, n, 0, y), 1);
        EXPECT_LT(red(faces, 0, n, n - 2, y), 255);
        EXPECT_EQ(red(faces, 0, n, n - 3, y), 255);
        EXPECT_EQ(red(faces, 1, n, 2, y), 0);
    }
}

TEST(SkySeams, TheTopMeetsEachWallAlongTheRightEdge) {
    const std::size_t n = 64;
    Faces faces = flat_faces(n, 100);
    // Face 2's top row meets the top face's bottom row reversed.
    std::fill(faces[4].begin(), faces[4].end(), 200);
    smooth_sky_seams(faces, 5, n);
    // The corners are left out, because there a wall's top edge also meets the next wall. For i =
    // 8, wall 2 is compared with texel 55 of the top's last row and wall 0 with texel 8 of its
    // first.
    for (std::size_t i = 8; i < n - 8; i += 7) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(red(faces, 2, n, i, 0), red(faces, 4, n, n - 1 - i, n - 1), 1);
        EXPECT_NEAR(red(faces, 0, n, i, 0), red(faces, 4, n, i, 0), 1);
    }
}

TEST(SkySeams, TooFewFacesTooSmallOrAWrongSizeLeaveThemAlone) {
    Faces four = flat_faces(16, 0);
    four.pop_back();
    // A white face beside black ones would change if any blending ran, so equality shows that the
    // call did nothing.
    std::fill(four[0].begin(), four[0].end(), 255);
    const Faces four_before = four;
    smooth_sky_seams(four, 4, 16);
    EXPECT_EQ(four, four_before);

    Faces tiny = flat_faces(4, 0);
    std::fill(tiny[0].begin(), tiny[0].end(), 255);
    const Faces tiny_before = tiny;
    smooth_sky_seams(tiny, 5, 4);
    EXPECT_EQ(tiny, tiny_before);

    Faces odd = flat_faces(16, 0);
    std::fill(odd[0].begin(), odd[0].end(), 255);
    // One byte less means face 3 no longer holds 16 * 16 * 4 bytes, and that one face stops the
    // work on all five.
    odd[3].pop_back();
    const Faces odd_before = odd;
    smooth_sky_seams(odd, 5, 16);
    EXPECT_EQ(odd, odd_before);
}

}  // namespace
}  // namespace kr::render::scene
