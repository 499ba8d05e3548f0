#include "menu/menu_canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/menu_harness.h"

namespace kr::menu {
namespace {

using test::MenuHarness;

constexpr std::uint8_t kAudioButtonDown = 1;
const Rect kButton{100.0f, 100.0f, 200.0f, 140.0f};

TEST(MenuInteraction, PressInOneFrameAndReleaseInTheNextClicks) {
    MenuHarness menu;
    Response r;
    const auto body = [&](MenuCanvas& c) { r = interact_named(c, "play", kButton, true); };
    menu.pointer_at(150, 120);
    menu.frame(body);
    EXPECT_TRUE(r.hovered);
    EXPECT_FALSE(r.pressed);
    EXPECT_FALSE(r.clicked);

    menu.press();
    menu.frame(body);
    EXPECT_TRUE(r.pressed);
    EXPECT_FALSE(r.clicked);

    menu.release();
    menu.frame(body);
    EXPECT_TRUE(r.clicked);
    EXPECT_FALSE(r.pressed);
    EXPECT_EQ(r.rect, kButton);
    EXPECT_EQ(r.id, widget_id("kr-menu", "play"));

    menu.frame(body);
    EXPECT_FALSE(r.clicked);
}

TEST(MenuInteraction, ASecondaryClickIsNoClick) {
    MenuHarness menu;
    Response r;
    const auto body = [&](MenuCanvas& c) { r = interact_named(c, "play", kButton, false); };
    menu.pointer_at(150, 120);
    menu.press(1);
    menu.frame(body);
    EXPECT_TRUE(r.pressed);
    menu.release(1);
    menu.frame(body);
    EXPECT_FALSE(r.clicked);
}

TEST(MenuInteraction, AReleaseOffTheWidgetIsNoClick) {
    MenuHarness menu;
    Response r;
    const auto body = [&](MenuCanvas& c) { r = interact_named(c, "play", kButton, false); };
    menu.pointer_at(150, 120);
    menu.press();
    menu.frame(body);
    menu.pointer_at(500, 500);
    menu.release();
    menu.frame(body);
    EXPECT_FALSE(r.clicked);
    EXPECT_FALSE(r.hovered);
}

TEST(MenuInteraction, APrimaryPressOnAHoveredSoundWidgetQueuesButtonDown) {
    MenuHarness menu;
    Response r;
    const auto body = [&](MenuCanvas& c) { r = interact_id(c, "row", 3, kButton, true); };
    menu.pointer_at(150, 120);
    menu.frame(body);
    EXPECT_EQ(menu.hovered, widget_id("row", 3));
    EXPECT_TRUE(menu.sounds.empty());

    menu.press();
    menu.frame(body);
    EXPECT_EQ(menu.sounds, std::vector<std::uint8_t>{kAudioButtonDown});
    EXPECT_EQ(menu.hovered, widget_id("row", 3));

    // Held on: no second sound.
    menu.frame(body);
    EXPECT_TRUE(menu.sounds.empty());
}

TEST(MenuInteraction, WithoutSoundNothingIsQueuedOrHovered) {
    MenuHarness menu;
    Response r;
    menu.pointer_at(150, 120);
    menu.press();
    menu.frame([&](MenuCanvas& c) { r = interact_hashed(c, "a", "b", kButton, false); });
    EXPECT_TRUE(r.hovered);
    EXPECT_TRUE(menu.sounds.empty());
    EXPECT_EQ(menu.hovered, 0u);
}

TEST(MenuInteraction, ACoveredButtonReportsHoverButNeitherClicksNorSounds) {
    MenuHarness menu;
    menu.covered = true;
    Response r;
    const auto body = [&](MenuCanvas& c) { r = interact_named(c, "play", kButton, true); };
    menu.pointer_at(150, 120);
    menu.press();
    menu.frame(body);
    EXPECT_TRUE(r.hovered);
    EXPECT_FALSE(r.pressed);
    EXPECT_TRUE(menu.sounds.empty());
    EXPECT_EQ(menu.hovered, 0u);
    menu.release();
    menu.frame(body);
    EXPECT_TRUE(r.hovered);
    EXPECT_FALSE(r.clicked);
    EXPECT_TRUE(menu.sounds.empty());
}

TEST(MenuInteraction, TheOverlayClicks) {
    MenuHarness menu;
    Response over;
    menu.pointer_at(150, 120);
    menu.press();
    menu.overlay_frame([&](MenuCanvas& c) { over = interact_named(c, "ok", kButton, false); });
    EXPECT_TRUE(over.hovered);
    EXPECT_TRUE(over.pressed);
    menu.release();
    menu.overlay_frame([&](MenuCanvas& c) { over = interact_named(c, "ok", kButton, false); });
    EXPECT_TRUE(over.clicked);
}

TEST(MenuInteraction, ADoublePressReportsDoubleClicked) {
    MenuHarness menu;
    Response r;
    const auto body = [&](MenuCanvas& c) {
        r = widget_id_response(c.ui, "rows", 2, kButton, false);
    };
    menu.pointer_at(150, 120);
    menu.press();
    menu.frame(body);
    EXPECT_FALSE(r.double_clicked);
    menu.release();
    menu.frame(body);
    menu.press(0, 2);
    menu.frame(body);
    EXPECT_TRUE(r.double_clicked);
    menu.release();
    menu.frame(body);
    EXPECT_FALSE(r.double_clicked);
    EXPECT_TRUE(r.clicked);

    // A double press elsewhere is not this widget's.
    menu.pointer_at(500, 500);
    menu.press(0, 2);
    menu.frame(body);
    EXPECT_FALSE(r.double_clicked);
}

TEST(MenuInteraction, TheKeysAndPressesOfTheFrameAreRead) {
    MenuHarness menu;
    bool enter = false;
    bool escape = false;
    bool primary = false;
    menu.key(MenuKey::Enter, true);
    menu.pointer_at(10, 10);
    menu.press(2);
    menu.frame([&](MenuCanvas& c) {
        enter = c.ui.key_pressed(MenuKey::Enter);
        escape = c.ui.key_pressed(MenuKey::Escape);
        primary = c.ui.primary_pressed();
    });
    EXPECT_TRUE(enter);
    EXPECT_FALSE(escape);
    EXPECT_FALSE(primary);
    menu.release(2);
    menu.press(0);
    menu.frame([&](MenuCanvas& c) {
        enter = c.ui.key_pressed(MenuKey::Enter);
        primary = c.ui.primary_pressed();
    });
    EXPECT_FALSE(enter);
    EXPECT_TRUE(primary);
}

TEST(MenuInteraction, RepaintRequestsKeepTheSoonestOfTheFrame) {
    MenuHarness menu;
    menu.frame([](MenuCanvas& c) {
        c.ui.request_repaint(0.5);
        c.ui.request_repaint(0.1);
        c.ui.request_repaint(0.3);
    });
    EXPECT_EQ(menu.ui.repaint_after(), 0.1);
    menu.frame([](MenuCanvas&) {});
    EXPECT_EQ(menu.ui.repaint_after(), std::nullopt);
}

TEST(WidgetIds, AKeyPairGivesOneIdAndOneMemoryEntry) {
    EXPECT_EQ(widget_id("list", "rows"), widget_id("list", "rows"));
    EXPECT_EQ(widget_id("list", 7), widget_id(std::string("list"), 7));
    EXPECT_NE(widget_id("list", 7), widget_id("list", 8));
    EXPECT_NE(widget_id("ab", "c"), widget_id("a", "bc"));
    EXPECT_NE(widget_id("list", 7), widget_id("list", "7"));
    EXPECT_NE(widget_id("list", "rows"), widget_id("rows", "list"));

    MenuHarness menu;
    menu.ui.remember(widget_id("scroll", "players"), 12.5f);
    menu.ui.remember(widget_id("scroll", "players"), 40.0f);
    ASSERT_NE(menu.ui.recall<float>(widget_id("scroll", "players")), nullptr);
    EXPECT_EQ(*menu.ui.recall<float>(widget_id("scroll", "players")), 40.0f);
    EXPECT_EQ(menu.ui.recall<int>(widget_id("scroll", "players")), nullptr);
    EXPECT_EQ(menu.ui.recall<float>(widget_id("scroll", "servers")), nullptr);
}

TEST(WidgetIds, AnIdIsNeverZero) {
    for (std::uint64_t i = 0; i < 20000; ++i) {
        ASSERT_NE(widget_id("", i), 0u);
        ASSERT_NE(widget_id(std::to_string(i), ""), 0u);
    }
    EXPECT_NE(widget_id("", ""), 0u);
}

}  // namespace
}  // namespace kr::menu
