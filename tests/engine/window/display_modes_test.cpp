/*
 * Runs list_display_modes over a table of mode lists and compares each result exactly, so that
 * order and the absence of duplicates are checked together.
 */
#include "engine/window/display_modes.h"

#include <gtest/gtest.h>

namespace kr::engine {
namespace {

using Modes = std::vector<DisplayMode>;

TEST(ListDisplayModes, AscendingByWidthThenHeightEachSizeOnce) {
    struct Case {
        const char* what;
        Modes listed;
        Modes want;
    };
    const Case kCases[] = {
        // One size at 60 and 144 Hz, in 16 and 32 bits a pixel.
        {"rates and depths of one size",
         {{1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}},
         {{1920, 1080}}},
        {"by width, then height",
         {{1280, 1024}, {1024, 768}, {1280, 720}},
         {{1024, 768}, {1280, 720}, {1280, 1024}}},
        {"duplicates apart from each other",
         {{800, 600}, {1920, 1080}, {800, 600}, {640, 480}, {1920, 1080}},
         {{640, 480}, {800, 600}, {1920, 1080}}},
        {"one mode", {{1024, 768}}, {{1024, 768}}},
        {"no modes", {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Whole vectors are compared: {1280, 720} ahead of {1280, 1024} shows height breaking a
        // tie in width, and an empty list has to come back empty.
        EXPECT_EQ(list_display_modes(c.listed), c.want);
    }
}

}  // namespace
}  // namespace kr::engine
