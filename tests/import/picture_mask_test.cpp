#include "import/picture_mask.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace kr::import {
namespace {

using assets::Picture;
using assets::PixelLayout;

TEST(PictureMask, EachPixelTakesTheMasksGreyAsAlpha) {
    const Picture picture{2, 1, PixelLayout::rgb,
                          std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}};
    struct Case {
        const char* what;
        Picture mask;
        std::uint8_t alpha0;
        std::uint8_t alpha1;
    };
    const Case kCases[] = {
        {"grey", {2, 1, PixelLayout::grey, std::vector<std::uint8_t>{0, 200}}, 0, 200},
        // Luminance: 0.2126 × 255 = 54.2 and 0.0722 × 255 = 18.4.
        {"coloured",
         {2, 1, PixelLayout::rgb, std::vector<std::uint8_t>{255, 0, 0, 0, 0, 255}},
         54,
         18},
        {"its own alpha unread",
         {2, 1, PixelLayout::grey_alpha, std::vector<std::uint8_t>{255, 0, 100, 255}},
         255,
         100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const MaskedPicture out = merge_alpha(picture, c.mask);
        EXPECT_FALSE(out.warning.has_value());
        EXPECT_EQ(out.image.pixels,
                  (std::vector<std::uint8_t>{10, 20, 30, c.alpha0, 40, 50, 60, c.alpha1}));
    }
}

TEST(PictureMask, AMaskOfAnotherSizeIsLeftOutWithAWarning) {
    const Picture mask{1, 1, PixelLayout::grey, std::vector<std::uint8_t>{0}};
    const MaskedPicture opaque =
        merge_alpha({2, 1, PixelLayout::rgb, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}}, mask);
    EXPECT_EQ(opaque.image.pixels, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    EXPECT_EQ(opaque.warning,
              "the mask is 1 x 1 pixels, the picture 2 x 1: imported without the mask's "
              "transparency");
    const MaskedPicture own =
        merge_alpha({2, 1, PixelLayout::grey_alpha, std::vector<std::uint8_t>{7, 10, 8, 20}}, mask);
    EXPECT_EQ(own.image.pixels, (std::vector<std::uint8_t>{7, 7, 7, 10, 8, 8, 8, 20}));
    EXPECT_TRUE(own.warning.has_value());
}

}  // namespace
}  // namespace kr::import
