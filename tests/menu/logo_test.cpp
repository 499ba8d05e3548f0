#include "menu/logo.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/picture_file.h"
#include "menu/menu_art.h"
#include "platform/thread.h"
#include "platform/utf8.h"
#include "support/menu_harness.h"

namespace kr::menu {
namespace {

using test::CircleFilledCall;
using test::ImageCall;
using test::LineCall;
using test::MenuHarness;
using test::RecordedTexture;
using test::TextCall;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRivetHead = opaque(0x2D322B);

// What one banner frame drew, read back from the recording painter.
struct Banner {
    Rect logo;
    ImageCall image;
    // The rivet heads' centres: the bar's face reaches 10 past each.
    std::vector<Point> rivets;
    std::vector<LineCall> lines;
    std::vector<TextCall> texts;
    float bar_width() const { return rivets.at(1).x - rivets.at(0).x + 20.0f; }
};

Banner draw_banner(MenuHarness& menu, std::string_view title,
                   std::optional<std::string_view> subtitle) {
    Banner banner;
    menu.frame([&](MenuCanvas& c) { banner.logo = header_banner(c, title, subtitle); });
    const auto images = menu.painter.calls_of<ImageCall>();
    EXPECT_EQ(images.size(), 1u);
    if (!images.empty()) {
        banner.image = images[0];
    }
    for (const CircleFilledCall& circle : menu.painter.calls_of<CircleFilledCall>()) {
        if (circle.fill == kRivetHead && circle.radius == 2.8f) {
            banner.rivets.push_back(circle.centre);
        }
    }
    EXPECT_EQ(banner.rivets.size(), 2u);
    banner.lines = menu.painter.calls_of<LineCall>();
    banner.texts = menu.painter.calls_of<TextCall>();
    return banner;
}

bool ends_with_ellipsis(const std::string& text) {
    return text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0;
}

TEST(Logo, CarriedPictureDecodesTo2124By525Rgba) {
    const std::optional<assets::PictureHeader> header = assets::read_picture_header(logo_png());
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, 2124u);
    EXPECT_EQ(header->height, 525u);
    EXPECT_EQ(header->channels, 4);

    const LogoImage& image = logo_image();
    EXPECT_EQ(&image, &logo_image());
    ASSERT_EQ(image.width, 2124u);
    ASSERT_EQ(image.height, 525u);
    ASSERT_EQ(image.rgba.size(), 2124u * 525u * 4u);
    // A word on a clear ground: the corners are clear, the letters opaque.
    EXPECT_EQ(image.rgba[3], 0);
    EXPECT_EQ(image.rgba.back(), 0);
    std::uint8_t most = 0;
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        most = std::max(most, image.rgba[i]);
    }
    EXPECT_EQ(most, 255);
}

TEST(LogoTexture, SizeFollowsTheRequestedHeight) {
    struct Case {
        std::uint32_t h;
        std::uint32_t width;
        std::uint32_t height;
    };
    // round(68 x 2124 / 525) = 275; beyond 525 rows the picture keeps its
    // own size; 0 asks for one row, round(2124 / 525) = 4 wide.
    const Case kCases[] = {{68, 275, 68}, {102, 413, 102}, {544, 2124, 525}, {0, 4, 1}, {1, 4, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.h);
        MenuHarness menu;
        const PainterTexture* texture = nullptr;
        menu.frame([&](MenuCanvas& canvas) { texture = &logo_texture(canvas, c.h); });
        ASSERT_EQ(menu.painter.textures_made.size(), 1u);
        const RecordedTexture& made = *menu.painter.textures_made[0];
        EXPECT_EQ(texture, &made);
        EXPECT_EQ(made.name, "kr-logo");
        EXPECT_EQ(made.width, c.width);
        EXPECT_EQ(made.height, c.height);
        EXPECT_EQ(made.pixels.size(), std::size_t{c.width} * c.height * 4);
        EXPECT_EQ(made.options, (TextureOptions{.nearest = true, .repeat = false}));
    }
}

TEST(LogoTexture, AtItsOwnHeightIsThePicturePremultiplied) {
    MenuHarness menu;
    menu.frame([&](MenuCanvas& canvas) { logo_texture(canvas, 525); });
    ASSERT_EQ(menu.painter.textures_made.size(), 1u);
    std::vector<std::uint8_t> expected = logo_image().rgba;
    premultiply_pixels(expected);
    // The Lanczos resample to the same size gives the picture back.
    EXPECT_TRUE(menu.painter.textures_made[0]->pixels == expected);
}

TEST(LogoTexture, MadeOncePerHeightInEachContext) {
    MenuHarness first;
    MenuHarness second;
    const auto ask = [](MenuHarness& menu, std::uint32_t h) {
        const PainterTexture* texture = nullptr;
        menu.frame([&](MenuCanvas& canvas) { texture = &logo_texture(canvas, h); });
        return texture;
    };
    const PainterTexture* small = ask(first, 68);
    EXPECT_EQ(ask(first, 68), small);
    EXPECT_EQ(first.painter.textures_made.size(), 1u);

    // Another context keeps its own texture and leaves the first one's.
    const PainterTexture* large = ask(second, 136);
    EXPECT_EQ(large->height, 136u);
    EXPECT_EQ(ask(first, 68), small);
    EXPECT_EQ(ask(second, 136), large);
    EXPECT_EQ(first.painter.textures_made.size(), 1u);
    EXPECT_EQ(second.painter.textures_made.size(), 1u);

    // A new height replaces the pair; the height kept is the one asked for,
    // so two heights past the picture's own are two textures.
    EXPECT_EQ(ask(first, 600)->height, 525u);
    EXPECT_EQ(ask(first, 600)->height, 525u);
    EXPECT_EQ(ask(first, 700)->height, 525u);
    EXPECT_EQ(first.painter.textures_made.size(), 3u);
}

// The start's thread makes the first frame's logo ahead: the frame uploads
// those very pixels, and askers at the same time share one making.
TEST(LogoPixels, MadeAheadOnAThreadAreWhatTheFrameUploads) {
    Result<platform::Thread> ahead = platform::Thread::start("menu art", 0, [] {
        prepare_menu_art(1.0f);
        return Status{};
    });
    ASSERT_TRUE(ahead);
    ASSERT_TRUE(ahead->join());
    const std::shared_ptr<const LogoPixels> made = logo_pixels(logo_pixel_height(1.0f));
    EXPECT_EQ(made->requested, 68u);
    MenuHarness menu;
    menu.frame([&](MenuCanvas& canvas) { logo_texture(canvas, 68); });
    ASSERT_EQ(menu.painter.textures_made.size(), 1u);
    EXPECT_TRUE(menu.painter.textures_made[0]->pixels == made->rgba);
    EXPECT_EQ(logo_pixels(68), made);

    std::shared_ptr<const LogoPixels> other;
    Result<platform::Thread> asker = platform::Thread::start("asker", 0, [&other] {
        other = logo_pixels(102);
        return Status{};
    });
    ASSERT_TRUE(asker);
    const std::shared_ptr<const LogoPixels> mine = logo_pixels(102);
    ASSERT_TRUE(asker->join());
    EXPECT_EQ(mine, other);
    EXPECT_EQ(mine->width, 413u);
    EXPECT_EQ(mine->height, 102u);
}

TEST(ElideText, KeepsWholeCharactersAndDropsTrailingSpace) {
    MenuHarness menu;
    menu.frame([&](MenuCanvas& c) {
        const float dots = measure_text(c, "...", 21);
        const float ab = measure_text(c, "Ab...", 21);
        // Fits: unchanged.
        EXPECT_EQ(elide_text(c, "Ab   cdefgh", 21, 1000), "Ab   cdefgh");
        // The prefix "Ab   " loses its spaces before the dots.
        EXPECT_EQ(elide_text(c, "Ab   cdefgh", 21, ab + 0.5f), "Ab...");
        // Nothing fits: the dots alone, whatever the room.
        EXPECT_EQ(elide_text(c, "WWWW", 21, dots + 1.0f), "...");
        EXPECT_EQ(elide_text(c, "WWWW", 21, 1.0f), "...");
        EXPECT_EQ(elide_text(c, "", 21, 0.0f), "");
        // Multi-byte characters go whole; every result is UTF-8.
        const std::string umlauts = "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC";
        for (float room = 0.0f; room < 120.0f; room += 3.0f) {
            const std::string out = elide_text(c, umlauts, 21, room);
            EXPECT_TRUE(is_valid_utf8(out)) << room;
            EXPECT_TRUE(out == "..." || measure_text(c, out, 21) <= room) << room;
        }
    });
}

TEST(HeaderBanner, LaysTheLogoAndTheBarOutAtOnePixelPerPoint) {
    MenuHarness menu;
    float title_width = 0.0f;
    menu.frame([&](MenuCanvas& c) { title_width = measure_text(c, "Ace", 21); });
    const Banner b = draw_banner(menu, "Ace", std::nullopt);
    // 275 x 68 texels, one a point, 40 and 6 in from the canvas's corner.
    EXPECT_EQ(b.logo, (Rect{40, 6, 315, 74}));
    EXPECT_EQ(b.image.texture, "kr-logo");
    EXPECT_EQ(b.image.rect, b.logo);
    EXPECT_EQ(b.image.uv0, (Point{0, 0}));
    EXPECT_EQ(b.image.uv1, (Point{1, 1}));
    EXPECT_EQ(b.image.tint, kWhite);

    // The bar from x 42: the face's rivets 10 in from its ends, centred on
    // the face (84 to 114 unpressed: yc 99).
    ASSERT_EQ(b.rivets.size(), 2u);
    EXPECT_EQ(b.rivets[0], (Point{52, 99}));
    EXPECT_FLOAT_EQ(b.bar_width(), title_width + 44);
    // The rivet: shadow, head, two glints, in this order.
    const auto circles = menu.painter.calls_of<CircleFilledCall>();
    const auto head = std::find_if(circles.begin(), circles.end(),
                                   [](const CircleFilledCall& c) { return c.fill == kRivetHead; });
    ASSERT_TRUE(head != circles.begin() && head + 2 < circles.end());
    EXPECT_EQ((head - 1)->centre, (Point{52.4f, 99.8f}));
    EXPECT_FLOAT_EQ((head - 1)->radius, 3.5f);
    EXPECT_EQ((head - 1)->fill, (Rgba{0, 0, 0, 170}));
    EXPECT_FLOAT_EQ((head + 1)->centre.x, 51.3f);
    EXPECT_FLOAT_EQ((head + 1)->centre.y, 98.16f);
    EXPECT_FLOAT_EQ((head + 1)->radius, 1.736f);
    EXPECT_EQ((head + 1)->fill, (Rgba{133, 133, 133, 60}));
    EXPECT_FLOAT_EQ((head + 2)->centre.x, 51.02f);
    EXPECT_FLOAT_EQ((head + 2)->centre.y, 97.88f);
    EXPECT_FLOAT_EQ((head + 2)->radius, 0.784f);
    EXPECT_EQ((head + 2)->fill, (Rgba{189, 189, 189, 130}));

    ASSERT_EQ(b.texts.size(), 1u);
    EXPECT_EQ(b.texts[0].joined(), "Ace");
    EXPECT_EQ(b.texts[0].origin.x, 64.0f);
    EXPECT_EQ(b.texts[0].colour(), opaque(0xE3D6B0));
    EXPECT_TRUE(b.lines.empty());
}

TEST(HeaderBanner, SnapsTheLogoToPhysicalPixels) {
    struct Case {
        float screen_width;
        float ppp;
        Rect logo;
        std::uint32_t texture_height;
    };
    // ppp 8 asks for 544 rows and gets the picture's 525: 65.625 points
    // high. At 1.5 the canvas starts at x 0.5: (40.5 x 1.5) rounds to 61
    // physical pixels, and 102 rows are 413 wide.
    const Case kCases[] = {
        {1280, 8.0f, {40, 6, 40 + 2124 / 8.0f, 6 + 65.625f}, 525},
        {1281, 1.5f, {61 / 1.5f, 6, 61 / 1.5f + 413 / 1.5f, 6 + 102 / 1.5f}, 102},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ppp);
        MenuHarness menu(c.screen_width, 720, c.ppp);
        const Banner b = draw_banner(menu, "Ace", std::nullopt);
        EXPECT_FLOAT_EQ(b.logo.x0, c.logo.x0);
        EXPECT_FLOAT_EQ(b.logo.y0, c.logo.y0);
        EXPECT_FLOAT_EQ(b.logo.x1, c.logo.x1);
        EXPECT_FLOAT_EQ(b.logo.y1, c.logo.y1);
        EXPECT_EQ(b.image.rect, b.logo);
        ASSERT_EQ(menu.painter.textures_made.size(), 1u);
        EXPECT_EQ(menu.painter.textures_made[0]->height, c.texture_height);
    }
}

TEST(HeaderBanner, LongTextsAreElidedToTheBarsRoom) {
    const std::string long_title = "The Longest Player Name Anybody Ever Typed Into The Box";
    const std::string long_subtitle = "Connecting to a server far, far away over the sea";
    // At ppp 1: A = max(275 - 4, 240) = 271, avail = 227.
    const float a = 271.0f;
    const float avail = a - 44.0f;
    MenuHarness menu;
    float title_room = 0.0f;

    const Banner alone = draw_banner(menu, long_title, std::nullopt);
    ASSERT_EQ(alone.texts.size(), 1u);
    EXPECT_TRUE(ends_with_ellipsis(alone.texts[0].joined()));
    EXPECT_LE(alone.texts[0].text.width, avail);
    EXPECT_LE(alone.bar_width(), a);
    EXPECT_GT(alone.bar_width(), a - 20.0f);

    const Banner both = draw_banner(menu, long_title, long_subtitle);
    ASSERT_EQ(both.texts.size(), 2u);
    const TextCall& title = both.texts[0];
    const TextCall& subtitle = both.texts[1];
    EXPECT_TRUE(ends_with_ellipsis(subtitle.joined()));
    EXPECT_LE(subtitle.text.width, 0.55f * avail);
    title_room = std::max(avail - (subtitle.text.width + 25.0f), 24.0f);
    EXPECT_TRUE(ends_with_ellipsis(title.joined()));
    EXPECT_LE(title.text.width, title_room);
    EXPECT_LE(both.bar_width(), a);
    EXPECT_EQ(subtitle.colour(), opaque(0xB4AA8A));
    // The separator 12 after the title, the subtitle 13 after it.
    ASSERT_EQ(both.lines.size(), 1u);
    const float xs = 42 + 22 + title.text.width + 12;
    EXPECT_FLOAT_EQ(both.lines[0].from.x, xs);
    EXPECT_EQ(both.lines[0].from.y, 89.0f);
    EXPECT_EQ(both.lines[0].to, (Point{both.lines[0].from.x, 111.0f}));
    EXPECT_EQ(both.lines[0].width, 1.0f);
    EXPECT_EQ(both.lines[0].colour, opaque(0x4C5247));
    EXPECT_NEAR(subtitle.origin.x, xs + 13, 0.5f);

    // A short title keeps its room beside the longest subtitle.
    const Banner short_title = draw_banner(menu, "Ace", long_subtitle);
    ASSERT_EQ(short_title.texts.size(), 2u);
    EXPECT_EQ(short_title.texts[0].joined(), "Ace");
}

TEST(HeaderBanner, AnEmptySubtitleIsNone) {
    MenuHarness menu;
    const Banner none = draw_banner(menu, "Ace", std::nullopt);
    const Banner empty = draw_banner(menu, "Ace", std::string_view());
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_EQ(empty.texts.size(), 1u);
    EXPECT_EQ(empty.bar_width(), none.bar_width());
    EXPECT_EQ(empty.rivets, none.rivets);
}

}  // namespace
}  // namespace kr::menu
