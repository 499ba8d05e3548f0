#include "menu/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kr::menu::sanitize_display_text;

TEST(DisplayText, DropsMarkupAndControlsButTabAndLineFeed) {
    struct Case {
        std::string text;
        std::string result;
    };
    const Case kCases[] = {
        {"line one\r\nline two", "line one\nline two"},
        {"a\tb\nc", "a\tb\nc"},
        {"<just:center>Mission 1<b> done", "Mission 1 done"},
        {"<b>bold</b> 3 < 4", "bold 3 < 4"},
        {std::string("a\0b\x01\x1b[0m\x1f"
                     "c",
                     10),
         "ab[0mc"},
        {"\r", ""},
        // The markup goes first, so a control inside a tag goes with it.
        {"x<\r\n>y", "xy"},
        {"caf\xc3\xa9 \xe2\x80\x94 ok", "caf\xc3\xa9 \xe2\x80\x94 ok"},
        // Broken UTF-8 shows as U+FFFD, one for each broken sequence.
        {"a\xc3 b\xff", "a\xef\xbf\xbd b\xef\xbf\xbd"},
        // The blank and everything above it stay, DEL included.
        {" \x7f~", " \x7f~"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sanitize_display_text(c.text), c.result);
    }
}

}  // namespace
