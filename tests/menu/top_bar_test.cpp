/*
 * Drives the menu's top bar and its backdrop picture through a harness that records the draw
 * calls, so captions, colours, clips and meshes are checked without a window. A test runs a frame,
 * looks up what was drawn, and for input places the pointer on a recorded caption and runs further
 * frames. The bar reads the player and tank from a recording host and returns the tab picked in
 * that frame. The backdrop tests call menu_backdrop_picture directly for its blur and cropping,
 * then go through top_bar to see where the bar puts it.
 */
#include "menu/top_bar.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

using test::MenuHarness;
using test::RecordingMenuHost;

// The three caption colours tell the tab states apart: the lit tab, an enabled tab under the
// pointer, and the rest, which includes a disabled tab under the pointer.
constexpr Rgba kSelected = opaque(0xF3EACD);
constexpr Rgba kHovered = opaque(0xE3D6B0);
constexpr Rgba kIdle = opaque(0xB4AA8A);

RecordingMenuHost host_with_player() {
    RecordingMenuHost host;
    host.profiles = {{"Ada", "1.0", "3", "1200"}};
    host.player = "Ada";
    return host;
}

// Uses the laid-out size as drawn, so a pointer placed here hits the caption whatever its font
// size or tab padding.
Point centre(const test::TextCall& t) {
    return {t.origin.x + t.text.width / 2.0f, t.origin.y + t.text.height / 2.0f};
}

TEST(TopBar, TabsStartPastTheLogoAndNoNearerThan360) {
    MenuHarness menu;
    // The expected positions are absolute, so they hold only with the canvas starting at 0.
    ASSERT_EQ(menu.canvas().x0, 0.0f);
    TabFit beside_small;
    TabFit beside_wide;
    menu.frame([&](MenuCanvas& c) {
        // The tabs start 36 past the logo's right edge: 300 + 36 = 336 is raised to the minimum of
        // 360, while 400 + 36 = 436 stands.
        beside_small = fit_top_bar_tabs(c, 300.0f, kTopBarTabs);
        beside_wide = fit_top_bar_tabs(c, 400.0f, kTopBarTabs);
    });
    EXPECT_EQ(beside_small.x0, 360.0f);
    EXPECT_EQ(beside_wide.x0, 436.0f);
    // The five captions fit at full size between 360 and 1104.
    EXPECT_EQ(beside_small.size, 30.0f);
    EXPECT_EQ(beside_small.padding, 40.0f);
}

TEST(TopBar, CaptionsThatNeverFitEndAtSize18AndPadding24) {
    MenuHarness menu;
    const std::string wide(40, 'W');
    // These views point into wide, which must outlive the frame that measures them.
    const std::array<std::string_view, 5> captions = {wide, wide, wide, wide, wide};
    TabFit fit;
    menu.frame([&](MenuCanvas& c) { fit = fit_top_bar_tabs(c, 300.0f, captions); });
    // Shrinking stops at these floors even though the captions are still too wide, so the caller
    // gets the smallest fit and not a failure.
    EXPECT_EQ(fit.size, 18.0f);
    EXPECT_EQ(fit.padding, 24.0f);
}

TEST(TopBar, TheScreenUnderTheBarLightsItsTab) {
    struct Case {
        Screen under;
        bool player;
        std::optional<std::string> selected;
        bool enabled;
    };
    const Case cases[] = {
        {Screen::MainMenu, true, "Play", true},       {Screen::Online, true, "Play", true},
        {Screen::Garage, true, "Garage", true},       {Screen::Tutorial, true, "Players", true},
        {Screen::Settings, true, "Options", true},    {Screen::Credits, true, "Help", true},
        {Screen::Loading, true, std::nullopt, false}, {Screen::MainMenu, false, "Play", false},
    };
    // Each case gets its own harness and host, so no pointer position, sound or pick carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.under) << " player " << c.player);
        MenuHarness menu;
        RecordingMenuHost host = host_with_player();
        if (!c.player) {
            host.player.reset();
        }
        TopBarPick pick = TopBarPick::Nothing;
        const auto body = [&](MenuCanvas& canvas) {
            // Overwritten on each frame, so pick holds only the result of the last one run.
            pick = top_bar(canvas, c.under, host, nullptr);
        };
        menu.frame(body);
        EXPECT_EQ(menu.painter.texts(c.player ? "Ada" : "No player").size(), 1u);
        for (std::string_view caption : kTopBarTabs) {
            const std::vector<test::TextCall> drawn = menu.painter.texts(std::string(caption));
            ASSERT_EQ(drawn.size(), 1u) << caption;
            // An empty optional equals no caption, so in the Loading and no-player cases with no
            // lit tab every caption must be idle.
            EXPECT_EQ(drawn[0].colour(), c.selected == caption ? kSelected : kIdle) << caption;
        }

        // Hovering and clicking a tab that is not the lit one.
        const std::string other = c.selected == "Help" ? "Play" : "Help";
        // The position comes from the frame just drawn, so a frame has to run before the pointer
        // can be placed.
        const Point at = centre(menu.painter.texts(other)[0]);
        menu.pointer_at(at.x, at.y);
        menu.frame(body);
        EXPECT_EQ(menu.painter.texts(other)[0].colour(), c.enabled ? kHovered : kIdle);
        EXPECT_EQ(menu.hovered != 0, c.enabled);
        // Press and release fall in separate frames: the sound is already there after the press
        // frame, while the pick is read after the release frame.
        menu.press();
        menu.frame(body);
        EXPECT_EQ(menu.sounds.size(), c.enabled ? 1u : 0u);
        menu.release();
        menu.frame(body);
        EXPECT_EQ(pick, !c.enabled        ? TopBarPick::Nothing
                        : other == "Play" ? TopBarPick::Play
                                          : TopBarPick::Help);
    }
}

TEST(TopBar, QuitWorksWithoutAPlayer) {
    MenuHarness menu;
    RecordingMenuHost host;
    TopBarPick pick = TopBarPick::Nothing;
    const auto body = [&](MenuCanvas& c) {
        pick = top_bar(c, Screen::PlayerSelect, host, nullptr);
    };
    menu.frame(body);
    const Point at = centre(menu.painter.texts("Quit")[0]);
    menu.pointer_at(at.x, at.y);
    menu.click(body);
    EXPECT_EQ(pick, TopBarPick::Quit);
}

TEST(TopBar, TheSubtitleNamesTheChosenTank) {
    struct Case {
        std::uint64_t tank;
        std::optional<std::string> subtitle;
    };
    // Tank 2 shows its name; id 7 shows neither name, so an id without a match does not fall back
    // to another tank.
    for (const Case& c : {Case{2, "Heavy tank"}, Case{7, std::nullopt}}) {
        MenuHarness menu;
        RecordingMenuHost host = host_with_player();
        host.tank = c.tank;
        menu.frame([&](MenuCanvas& canvas) { top_bar(canvas, Screen::MainMenu, host, nullptr); });
        EXPECT_EQ(menu.painter.texts("Heavy tank").size(), c.subtitle ? 1u : 0u);
        EXPECT_EQ(menu.painter.texts("Light tank").size(), 0u);
    }
}

// ---- The backdrop picture ----

std::shared_ptr<test::RecordedTexture> picture(std::uint32_t w, std::uint32_t h) {
    auto texture = std::make_shared<test::RecordedTexture>();
    // The bar test picks the backdrop's copies out from other images by this name.
    texture->name = "mission";
    texture->width = w;
    texture->height = h;
    return texture;
}

TEST(MenuBackdrop, SeventeenCopiesAverageIntoABlurUnderADarkeningMesh) {
    MenuHarness menu;
    const Rect area{0.0f, 108.0f, 1280.0f, 720.0f};
    const auto texture = picture(1280, 612);
    menu.frame([&](MenuCanvas& c) {
        // This clip ends at 600, above the area's bottom at 720, so the recorded clip must be the
        // overlap of the two: 108 to 600.
        c.painter.push_clip({0.0f, 0.0f, 1280.0f, 600.0f});
        menu_backdrop_picture(c, area, *texture, 1280.0f / 612.0f);
        c.painter.pop_clip();
    });
    const Rect clip{0.0f, 108.0f, 1280.0f, 600.0f};

    const std::vector<test::ImageCall> copies = menu.painter.calls_of<test::ImageCall>();
    ASSERT_EQ(copies.size(), 17u);
    // Copy n has alpha 255 / (n + 1), rounded: 255, 127.5 to 128, 85, 63.75 to 64. Drawn over the
    // earlier ones, the second copy takes a half, the third a third and so on, which leaves all 17
    // with about equal weight. Drawing them in another order would break the average.
    const std::vector<int> alphas = {255, 128, 85, 64, 51, 43, 36, 32, 28,
                                     26,  23,  21, 20, 18, 17, 16, 15};
    for (std::size_t n = 0; n < copies.size(); ++n) {
        SCOPED_TRACE(n);
        const Rgba tint = copies[n].tint;
        EXPECT_EQ(tint[3], alphas[n]);
        // #42403A premultiplied by the copy's alpha.
        EXPECT_EQ(tint, premultiply({0x42, 0x40, 0x3A, static_cast<std::uint8_t>(alphas[n])}));
        EXPECT_EQ(copies[n].clip, clip);
    }
    // The first copy over the area grown by 36; the second shifted by 14 at
    // the angle 14 (radians), the eighth by 28 at the angle 28.
    EXPECT_EQ(copies[0].rect, (Rect{-36.0f, 72.0f, 1316.0f, 756.0f}));
    // cos(14) x 14 is about 1.91 and sin(14) x 14 about 13.87, so this copy's corner lies near
    // (-34.09, 85.87).
    EXPECT_FLOAT_EQ(copies[1].rect.x0, -36.0f + std::cos(14.0f) * 14.0f);
    EXPECT_FLOAT_EQ(copies[1].rect.y0, 72.0f + std::sin(14.0f) * 14.0f);
    EXPECT_FLOAT_EQ(copies[7].rect.x0, -36.0f + std::cos(28.0f) * 28.0f);
    EXPECT_FLOAT_EQ(copies[7].rect.y0, 72.0f + std::sin(28.0f) * 28.0f);

    const std::vector<test::MeshCall> meshes = menu.painter.calls_of<test::MeshCall>();
    ASSERT_EQ(meshes.size(), 1u);
    const test::MeshCall& shade = meshes[0];
    EXPECT_TRUE(shade.texture.empty());
    EXPECT_EQ(shade.clip, clip);
    // Nine rows of a left and a right vertex make 18; the eight strips between them take two
    // triangles each, 8 x 6 = 48 indices.
    ASSERT_EQ(shade.vertices.size(), 18u);
    ASSERT_EQ(shade.indices.size(), 48u);
    // Strip e uses 2e, 2e+1, 2e+2 and then 2e+1, 2e+3, 2e+2; these twelve indices cover the first
    // two strips.
    EXPECT_EQ(std::vector<std::uint32_t>(shade.indices.begin(), shade.indices.begin() + 12),
              (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
    // Opaque at the top and bottom edges and lightest in the middle row, the same both ways.
    const std::vector<int> shade_alphas = {255, 189, 145, 121, 115, 121, 145, 189, 255};
    for (int e = 0; e < 9; ++e) {
        SCOPED_TRACE(e);
        const MeshVertex& left = shade.vertices[2 * e];
        const MeshVertex& right = shade.vertices[2 * e + 1];
        // Rows are spaced over the area's full height, 612 / 8 = 76.5 apart, and not over the
        // clipped part; row 4 lies at 108 + 306 = 414.
        EXPECT_EQ(left.pos, (Point{0.0f, 108.0f + 612.0f * static_cast<float>(e) / 8.0f}));
        EXPECT_EQ(right.pos, (Point{1280.0f, left.pos.y}));
        EXPECT_EQ(left.colour,
                  premultiply({0x23, 0x26, 0x2A, static_cast<std::uint8_t>(shade_alphas[e])}));
        EXPECT_EQ(right.colour, left.colour);
    }
    // Every clip pushed during the frame must have been popped again.
    EXPECT_EQ(menu.painter.clip_depth(), 0u);
}

TEST(MenuBackdrop, ThePictureIsCroppedToTheAreasProportions) {
    struct Case {
        const char* name;
        Rect area;
        float aspect;
        Point uv0;
        Point uv1;
    };
    // The crop is centred and fills the area. A square picture on a 4:1 area shows a quarter of
    // its height, from (1 - 0.25) / 2 = 0.375 to 0.625; a 2:1 picture on a square shows half its
    // width, from 0.25 to 0.75.
    const Case cases[] = {
        {"its own proportions: whole", {0, 0, 400, 100}, 4.0f, {0, 0}, {1, 1}},
        {"square on a wide area: the middle band",
         {0, 0, 400, 100},
         1.0f,
         {0, 0.375f},
         {1, 0.625f}},
        {"wide on a square area: the middle", {0, 0, 100, 100}, 2.0f, {0.25f, 0}, {0.75f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness menu;
        // The texture is 64 x 64 in every case, so the expected crops follow the aspect argument
        // and not the texture's size.
        const auto texture = picture(64, 64);
        menu.frame(
            [&](MenuCanvas& canvas) { menu_backdrop_picture(canvas, c.area, *texture, c.aspect); });
        for (const test::ImageCall& copy : menu.painter.calls_of<test::ImageCall>()) {
            EXPECT_EQ(copy.uv0, c.uv0);
            EXPECT_EQ(copy.uv1, c.uv1);
        }
    }
}

TEST(MenuBackdrop, TheBarDrawsThePictureBelowItself) {
    MenuHarness menu(1600.0f, 720.0f);
    RecordingMenuHost host = host_with_player();
    // Here the bar derives the proportions from the texture itself, so a height of 0 must not
    // reach the division.
    const auto texture = picture(100, 0);
    menu.frame([&](MenuCanvas& c) { top_bar(c, Screen::MainMenu, host, texture.get()); });
    std::vector<test::ImageCall> copies;
    for (const test::ImageCall& image : menu.painter.calls_of<test::ImageCall>()) {
        if (image.texture == "mission") {
            copies.push_back(image);
        }
    }
    ASSERT_EQ(copies.size(), 17u);
    // Across the whole window from 108 below the canvas's top; a picture of
    // height 0 counts as 1 high: 100 wide is wider than the area.
    EXPECT_EQ(copies[0].clip, (Rect{0.0f, 108.0f, 1600.0f, 720.0f}));
    // At 100:1 against an area of 1600 x 612, about 2.6:1, only the sides are cropped and the full
    // height stays in view.
    EXPECT_EQ(copies[0].uv0.y, 0.0f);
    EXPECT_EQ(copies[0].uv1.y, 1.0f);
}

}  // namespace
}  // namespace kr::menu
