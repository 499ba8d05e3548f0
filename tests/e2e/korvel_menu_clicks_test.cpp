// The menu's first seconds as a player meets them, end to end: `korvel` on
// the development assets and a fresh user folder (a player chosen, nothing
// kept of an earlier run, so the game frame's warm-up runs its whole course
// behind the menu), under Xvfb on Mesa's software rasteriser, with a window
// manager and without one. While the warm-up slows the menu to a few frames
// a second, the player clicks the top bar's tabs from the first frame on and
// moves the pointer on at once: press, release and move come within one
// frame. Each click opens its tab's screen, read back from the texts its
// mark painted. The window is 1280 x 720, so canvas points are window
// pixels.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/korvel_process.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

using test::listing;
using test::Mark;

constexpr float kZoom = 1.0f;

// Where the script clicks each tab: into the caption's glyphs, from the
// caption's top-left corner as the top bar paints it in this window.
constexpr float kIntoCaptionX = 10.0f;
constexpr float kIntoCaptionY = 8.0f;
// How far the painted caption may lie from where the script expects it.
constexpr float kCaptionSlack = 4.0f;
// Where the pointer goes after each click: the banner, no widget.
constexpr int kRestX = 1;
constexpr int kRestY = 1;

struct TabClick {
    // The tab's caption and its top-left corner in this window.
    const char* tab;
    float x;
    float y;
    // A text only the screen the tab opens paints.
    const char* shows;
};

// From the player list the start shows, each tab in turn opens a screen
// other than the one before.
const TabClick kClicks[] = {
    {"Garage", 473.0f, 42.4f, "Tanks"},         {"Options", 728.0f, 42.4f, "Display"},
    {"Help", 860.0f, 42.4f, "How to play"},     {"Play", 380.0f, 42.4f, "Solo campaign"},
    {"Players", 599.0f, 42.4f, "Combat ratio"},
};

class KorvelMenuClicks : public test::KorvelMarkedRun {};

TEST_F(KorvelMenuClicks, EveryClickOfTheFirstFramesOpensItsScreen) {
    ASSERT_TRUE(write_menu_user("Tester"));
    std::vector<std::string> s = {"mark first"};
    for (const TabClick& c : kClicks) {
        // One step after the other, with no frame between: the press, the
        // release and the pointer's move on all reach the same frame.
        const std::string at = std::to_string(test::px(c.x + kIntoCaptionX, kZoom)) + " " +
                               std::to_string(test::px(c.y + kIntoCaptionY, kZoom));
        s.insert(s.end(), {"move " + at, "button left down", "button left up",
                           "move " + std::to_string(kRestX) + " " + std::to_string(kRestY),
                           "wait 5 frames", "mark " + std::string(c.tab)});
    }
    s.push_back("close");
    window_ = start_window(dev(), {}, s, {});

    // The bar's captions lie where the script clicks them.
    const Mark first = marked("first", false);
    ASSERT_TRUE(first.shows("Combat ratio")) << listing(first) << logs();
    for (const TabClick& c : kClicks) {
        SCOPED_TRACE(c.tab);
        const std::optional<test::MarkText> caption = first.find(c.tab);
        ASSERT_TRUE(caption) << listing(first);
        EXPECT_NEAR(caption->x, c.x, kCaptionSlack);
        EXPECT_NEAR(caption->y, c.y, kCaptionSlack);
    }
    for (const TabClick& c : kClicks) {
        SCOPED_TRACE(c.tab);
        const Mark shown = marked(c.tab, false);
        EXPECT_TRUE(shown.shows(c.shows)) << listing(shown);
    }
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
}

}  // namespace
}  // namespace kr::engine
