#include "menu/hud.h"

#include <gtest/gtest.h>

#include "support/recording_painter.h"

namespace kr::menu {
namespace {

TEST(HudText, FadedByHalfHasShadowAlpha95AndHalvedColours) {
    test::RecordingPainter painter;
    const LaidOutText text = lay_out_hud_text(painter, "12:00", FontFamily::display, 34, kHudText);
    hud_text(painter, 10.2f, 20.7f, text, 0.5f);
    const auto drawn = painter.texts("12:00");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].colour(), (Rgba{0, 0, 0, 95}));
    EXPECT_EQ(drawn[0].origin, (Point{11, 22}));
    EXPECT_EQ(drawn[1].colour(), (Rgba{114, 107, 88, 128}));
    EXPECT_EQ(drawn[1].origin, (Point{10, 21}));
    EXPECT_GT(text.width, 0.0f);
}

}  // namespace
}  // namespace kr::menu
