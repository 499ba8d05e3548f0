#include "platform/error_dialog.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace kr::platform {
namespace {

TEST(ErrorDialog, OnlyANonEmptySwitchKeepsTheDialogAway) {
    struct Case {
        std::optional<std::string> value;
        bool suppressed;
    };
    const Case kCases[] = {
        {std::nullopt, false}, {"", false}, {"1", true}, {"0", true}, {"no", true}, {" ", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value.value_or("(not set)"));
        EXPECT_EQ(error_dialog_suppressed(c.value), c.suppressed);
    }
}

// Were the switch not heeded, the box would wait for a click that never
// comes (under Wine too) and the test would run into its time limit.
TEST(ErrorDialog, TheSwitchInTheEnvironmentShowsNoBox) {
    const test::ScopedEnv quiet(std::string(kNoErrorDialogVariable), "1");
    EXPECT_FALSE(show_error_dialog("Korvel", "Korvel stopped because of an error:\n\nZo\xC3\xAB"));
}

#ifndef _WIN32
// Linux and macOS have no native box without a window library: the
// standard-error line and the crash report tell the user.
TEST(ErrorDialog, WithoutANativeBoxNothingIsShown) {
    const test::ScopedEnv shown(std::string(kNoErrorDialogVariable), std::nullopt);
    EXPECT_FALSE(show_error_dialog("Korvel", "the world broke"));
}
#endif

}  // namespace
}  // namespace kr::platform
