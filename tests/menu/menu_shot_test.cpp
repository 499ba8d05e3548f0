#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "menu/painter.h"
#include "render/sprite_instance.h"
#include "support/korvel_process.h"
#include "support/png_decode.h"
#include "support/temp_dir.h"

// korvel_menu_shot run as a user runs it: its pictures are whole, the steel
// covers the window, the dialogs' cards lie where the frame computes them
// over the dimmed menu, the lit tab's caption is the only one in the bright
// colour, and the Garage shows its stat meters.
namespace kr::menu {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The tool's clear colour.
constexpr int kClear[3] = {255, 0, 255};
// The frame's canvas at 1920 x 1080 is 1280 x 720 points at 1.5 pixels a
// point, the top bar the canvas's top 108 points.
constexpr float kPpp = 1.5f;
constexpr int kBarBottom = 162;
constexpr int kStripLeft = 540;
// The dialogs' cards are 12 points into the corners (18 pixels).
constexpr int kCornerCut = 18;

using Picture = test::DecodedPicture;

struct Box {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    bool selected = false;
};

struct Shot {
    std::map<std::string, Picture> pictures;
    // "main.png caption Play", "quit.png dialog".
    std::map<std::string, Box> boxes;
};

// The colour's distance from `want`: the largest of the channels'.
int distance(const std::uint8_t* p, Rgba want) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
        d = std::max(d, std::abs(int{p[c]} - int{want[c]}));
    }
    return d;
}

// What the window's 160 alpha black makes of an sRGB byte: the target is
// sRGB, so the blend darkens the linear value to 95 / 255 of itself.
int dimmed(std::uint8_t v) {
    const float linear = render::srgb_to_linear(static_cast<float>(v) / 255.0f) * 95.0f / 255.0f;
    const float encoded =
        linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return static_cast<int>(std::lround(encoded * 255.0f));
}

// How far p is from the main menu's pixel q dimmed.
int from_dimmed(const std::uint8_t* p, const std::uint8_t* q) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
        d = std::max(d, std::abs(int{p[c]} - dimmed(q[c])));
    }
    return d;
}

// Pixels of the box (clamped to the picture) within `tolerance` of the
// colour.
int count_near(const Picture& p, int x0, int y0, int x1, int y1, Rgba colour, int tolerance) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x) {
            n += distance(p.at(x, y), colour) <= tolerance ? 1 : 0;
        }
    }
    return n;
}

class MenuShotTest : public test::TempDirTest {
protected:
    // Runs the tool once into the test's folder and reads what it made.
    Shot run_tool() {
        Shot shot;
        const std::filesystem::path out = dir_ / "shots";
        test::KorvelProcess tool({{out.string()}, {}, dir_ / "out.txt", dir_ / "err.txt"});
        EXPECT_TRUE(tool.started());
        // Generous: the machine may be loaded and sanitised.
        EXPECT_EQ(tool.wait_exit(std::chrono::minutes(3)), 0) << read(dir_ / "err.txt");
        std::istringstream lines(read(dir_ / "out.txt"));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string word; words >> word;) {
                w.push_back(word);
            }
            const bool selected = !w.empty() && w.back() == "selected";
            const std::size_t n = w.size() - (selected ? 1 : 0);
            if (n < 6) {
                ADD_FAILURE() << "not a line of boxes: " << line;
                continue;
            }
            std::string key = w[0];
            for (std::size_t k = 1; k + 4 < n; ++k) {
                key += " " + w[k];
            }
            shot.boxes[key] = {std::stof(w[n - 4]), std::stof(w[n - 3]), std::stof(w[n - 2]),
                               std::stof(w[n - 1]), selected};
        }
        for (const char* name :
             {"main.png", "quit.png", "question.png", "message.png", "garage.png"}) {
            std::string why;
            std::optional<Picture> picture = test::decode_png(read(out / name), &why);
            if (!picture || picture->width != kWidth || picture->height != kHeight) {
                ADD_FAILURE() << name << " is no whole " << kWidth << " x " << kHeight
                              << " picture: " << why;
                continue;
            }
            shot.pictures[name] = std::move(*picture);
        }
        return shot;
    }
};

TEST_F(MenuShotTest, TheSteelCoversTheWindowAndTheLitTabAloneShowsTheBrightCaption) {
    Shot shot = run_tool();
    ASSERT_EQ(shot.pictures.count("main.png"), 1u);
    const Picture& main = shot.pictures["main.png"];
    int uncovered = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = main.at(x, y);
            uncovered += p[0] == kClear[0] && p[1] == kClear[1] && p[2] == kClear[2] ? 1 : 0;
            ASSERT_EQ(p[3], 255) << x << ", " << y;
        }
    }
    EXPECT_EQ(uncovered, 0) << "pixels show the clear colour";

    const Rgba selected = opaque(0xF3EACD);
    const Rgba other = opaque(0xB4AA8A);
    ASSERT_EQ(shot.boxes.count("main.png caption Play"), 1u);
    const Box play = shot.boxes["main.png caption Play"];
    EXPECT_TRUE(play.selected);
    // A pixel of anti-aliasing round the caption's box.
    const int px0 = static_cast<int>(play.x0) - 2;
    const int py0 = static_cast<int>(play.y0) - 2;
    const int px1 = static_cast<int>(std::ceil(play.x1)) + 2;
    const int py1 = static_cast<int>(std::ceil(play.y1)) + 2;
    // Fully covered caption pixels, not only blends towards the colour.
    EXPECT_GE(count_near(main, px0, py0, px1, py1, selected, 2), 40);
    const int in_play = count_near(main, px0, py0, px1, py1, selected, 6);
    // The bar right of the logo, whose warm letters come close to the
    // colour: the strip starts 360 points into the canvas at the nearest,
    // past the logo.
    EXPECT_EQ(count_near(main, kStripLeft, 0, kWidth, kBarBottom, selected, 6), in_play)
        << "the bright caption's colour outside the lit tab";
    for (const char* tab : {"Garage", "Players", "Options", "Help"}) {
        SCOPED_TRACE(tab);
        const std::string key = std::string("main.png caption ") + tab;
        ASSERT_EQ(shot.boxes.count(key), 1u);
        const Box b = shot.boxes[key];
        EXPECT_FALSE(b.selected);
        EXPECT_GE(count_near(main, static_cast<int>(b.x0) - 2, static_cast<int>(b.y0) - 2,
                             static_cast<int>(std::ceil(b.x1)) + 2,
                             static_cast<int>(std::ceil(b.y1)) + 2, other, 2),
                  40);
    }
}

// The quit confirmation (620 x 270 points) and the engine's question and
// message (660 x 330) centred on the canvas: inside the card the card's own
// pixels, just outside it the main menu dimmed.
TEST_F(MenuShotTest, TheDialogsCardLiesAtItsRectangleOverTheDimmedMenu) {
    Shot shot = run_tool();
    ASSERT_EQ(shot.pictures.count("main.png"), 1u);
    const Picture& main = shot.pictures["main.png"];
    struct Case {
        const char* picture;
        float width;
        float height;
    };
    const Case kCases[] = {
        {"quit.png", 620.0f, 270.0f},
        {"question.png", 660.0f, 330.0f},
        {"message.png", 660.0f, 330.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.picture);
        ASSERT_EQ(shot.pictures.count(c.picture), 1u);
        const Picture& p = shot.pictures[c.picture];
        const std::string key = std::string(c.picture) + " dialog";
        ASSERT_EQ(shot.boxes.count(key), 1u);
        const Box b = shot.boxes[key];
        EXPECT_FLOAT_EQ(b.x0, (640.0f - c.width / 2.0f) * kPpp);
        EXPECT_FLOAT_EQ(b.y0, (360.0f - c.height / 2.0f) * kPpp);
        EXPECT_FLOAT_EQ(b.x1, (640.0f + c.width / 2.0f) * kPpp);
        EXPECT_FLOAT_EQ(b.y1, (360.0f + c.height / 2.0f) * kPpp);

        // Rings 3 pixels inside and outside the card's edges, clear of its
        // cut corners; its shadow reaches 3 points (4.5 pixels) below it.
        const int x0 = static_cast<int>(std::floor(b.x0));
        const int y0 = static_cast<int>(std::floor(b.y0));
        const int x1 = static_cast<int>(std::ceil(b.x1));
        const int y1 = static_cast<int>(std::ceil(b.y1));
        int inside = 0;
        int inside_dimmed = 0;
        int outside = 0;
        int outside_off = 0;
        int worst_off = 0;
        const auto inner = [&](int x, int y) {
            ++inside;
            inside_dimmed += from_dimmed(p.at(x, y), main.at(x, y)) <= 8 ? 1 : 0;
        };
        const auto outer = [&](int x, int y) {
            ++outside;
            const int d = from_dimmed(p.at(x, y), main.at(x, y));
            worst_off = std::max(worst_off, d);
            outside_off += d > 3 ? 1 : 0;
        };
        for (int x = x0 + kCornerCut + 2; x < x1 - kCornerCut - 2; ++x) {
            inner(x, y0 + 3);
            inner(x, y1 - 4);
            outer(x, y0 - 4);
            outer(x, y1 + 9);
        }
        for (int y = y0 + kCornerCut + 2; y < y1 - kCornerCut - 2; ++y) {
            inner(x0 + 3, y);
            inner(x1 - 4, y);
            outer(x0 - 4, y);
            outer(x1 + 3, y);
        }
        EXPECT_EQ(outside_off, 0) << "of " << outside << " pixels round the card (worst by "
                                  << worst_off << ") are not the menu dimmed";
        EXPECT_LT(inside_dimmed, inside / 20)
            << "of " << inside << " pixels inside the card look like the dimmed menu";
    }
}

// The meters' lit segments run from #CEBD5A at their top to #978936 at
// their bottom: in the Garage each stat label has such pixels between it
// and the next label; the bare main menu has none there.
TEST_F(MenuShotTest, TheGarageShowsTheStatMeters) {
    Shot shot = run_tool();
    ASSERT_EQ(shot.pictures.count("garage.png"), 1u);
    ASSERT_EQ(shot.pictures.count("main.png"), 1u);
    ASSERT_EQ(shot.boxes.count("garage.png caption Garage"), 1u);
    EXPECT_TRUE(shot.boxes["garage.png caption Garage"].selected);
    // The pixels on the gradient in rows y0 to y1 from x0 rightwards.
    const auto on_gradient = [](const Picture& p, int x0, int y0, int y1) {
        const float top[3] = {0xCE, 0xBD, 0x5A};
        const float bottom[3] = {0x97, 0x89, 0x36};
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < kWidth; ++x) {
                const std::uint8_t* q = p.at(x, y);
                // The nearest point of the gradient, by its red channel.
                const float t = std::clamp(
                    (static_cast<float>(q[0]) - top[0]) / (bottom[0] - top[0]), 0.0f, 1.0f);
                bool on_gradient = true;
                for (int c = 0; c < 3; ++c) {
                    on_gradient =
                        on_gradient && std::abs(static_cast<float>(q[c]) -
                                                (top[c] + t * (bottom[c] - top[c]))) <= 3.0f;
                }
                n += on_gradient ? 1 : 0;
            }
        }
        return n;
    };
    const char* kStats[] = {"Speed", "Acceleration", "Handling", "Armor"};
    for (std::size_t k = 0; k + 1 < std::size(kStats); ++k) {
        SCOPED_TRACE(kStats[k]);
        const std::string label = std::string("garage.png stat ") + kStats[k];
        const std::string next = std::string("garage.png stat ") + kStats[k + 1];
        ASSERT_EQ(shot.boxes.count(label), 1u);
        ASSERT_EQ(shot.boxes.count(next), 1u);
        const int x0 = static_cast<int>(shot.boxes[label].x0);
        const int y0 = static_cast<int>(std::ceil(shot.boxes[label].y1));
        const int y1 = static_cast<int>(shot.boxes[next].y0);
        ASSERT_LT(y0, y1);
        EXPECT_GE(on_gradient(shot.pictures["garage.png"], x0, y0, y1), 500);
        EXPECT_EQ(on_gradient(shot.pictures["main.png"], x0, y0, y1), 0);
    }
}

}  // namespace
}  // namespace kr::menu
